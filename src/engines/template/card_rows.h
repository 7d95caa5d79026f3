#pragma once

#include "engines/template/card_sheet_settings.h"

#include <QString>

#include <functional>
#include <vector>

namespace tavix::templates {

// The resolved texts of one card; the time already carries its time-mode note.
struct CardRowValues {
    QString username;
    QString password;
    QString time;
    QString data;
    QString profile;
    QString price; // with the currency
    QString expiry;
};

// One label/value line of a card; only the user name is emphasised.
struct CardRow {
    QString label;
    QString value;
    bool emphasis = false;
    friend bool operator==(const CardRow &, const CardRow &) = default;
};

// The short label a card prints for a field: English only for the language "en".
QString cardLabel(CardField field, const QString &labelsLanguage);

using CardLabelFunction = std::function<QString(CardField)>;

// The lines of one card in print order: user name, password (when it differs), time, data,
// profile, price, expiry, the visible custom fields and the support phone. The PDF and the
// studio's preview build their lines here, so both list the same.
std::vector<CardRow> cardRows(const CardSheetSettings &settings, const CardRowValues &values,
                              const CardLabelFunction &label, bool includeUsername = true);

// How many text lines cards of this design will need, before any card exists.
int estimatedCardLines(const CardSheetSettings &settings, bool timeOrData, bool separatePassword);

} // namespace tavix::templates
