/*
 * Builds the label/value lines of a card and estimates how many lines a design will need. cardRows
 * adds a field's row only when the settings show that field and its value is non-empty, in a fixed
 * order, with visible custom fields placed between expiry and the support phone.
 * estimatedCardLines counts from the settings alone, so it can run before any card values exist.
 */
#include "engines/template/card_rows.h"

using namespace Qt::StringLiterals;

namespace tavix::templates {

QString cardLabel(CardField field, const QString &labelsLanguage) {
    const bool english = labelsLanguage == u"en"_s;
    switch (field) {
    case CardField::username:
        return english ? u"User"_s : u"المستخدم"_s;
    case CardField::password:
        return english ? u"Pass"_s : u"الرمز"_s;
    case CardField::profile:
        return english ? u"Plan"_s : u"الباقة"_s;
    case CardField::dataQuota:
        return english ? u"Data"_s : u"السعة"_s;
    case CardField::timeLimit:
        return english ? u"Time"_s : u"الزمن"_s;
    case CardField::expiry:
        return english ? u"Expiry"_s : u"الصلاحية"_s;
    case CardField::price:
        return english ? u"Price"_s : u"السعر"_s;
    case CardField::serial:
        return english ? u"No."_s : u"رقم"_s;
    case CardField::supportPhone:
        return english ? u"Support"_s : u"الدعم"_s;
    case CardField::createdAt:
        return english ? u"Date"_s : u"التاريخ"_s;
    // The network name, logo, card id and batch id have no short label here, so they fall back to
    // cardFieldLabel, which gives the same text whatever the language.
    case CardField::networkName:
    case CardField::logo:
    case CardField::cardId:
    case CardField::batchId:
        break;
    }
    return cardFieldLabel(field);
}

std::vector<CardRow> cardRows(const CardSheetSettings &settings, const CardRowValues &values,
                              const CardLabelFunction &label, bool includeUsername) {
    std::vector<CardRow> rows;
    auto add = [&](CardField field, const QString &value, bool emphasis = false) {
        if (settings.has(field) && !value.isEmpty()) {
            rows.push_back({label(field), value, emphasis});
        }
    };
    // Only the user name row is emphasised.
    if (includeUsername) {
        add(CardField::username, values.username, true);
    }
    // This test runs even when the user name row is left out, so a password equal to the user name
    // never shows.
    if (values.password != values.username) {
        add(CardField::password, values.password);
    }
    add(CardField::timeLimit, values.time);
    add(CardField::dataQuota, values.data);
    add(CardField::profile, values.profile);
    add(CardField::price, values.price);
    add(CardField::expiry, values.expiry);
    // Custom fields bypass settings.has and print their own label and value.
    for (const CustomField &field : settings.customFields) {
        if (field.visible && !field.value.isEmpty()) {
            rows.push_back({field.label, field.value, false});
        }
    }
    // The support phone comes from the settings rather than the card, so every card of the sheet
    // prints the same one.
    add(CardField::supportPhone, settings.supportPhone);
    return rows;
}

// Unlike textLines, this count is not clamped and reads only the switches. timeOrData and
// separatePassword let the caller say whether those lines exist in its layout at all.
int estimatedCardLines(const CardSheetSettings &s, bool timeOrData, bool separatePassword) {
    int lines = (s.has(CardField::networkName) && !s.networkName.isEmpty()) ? 2 : 1;
    if (separatePassword && s.has(CardField::password)) {
        ++lines;
    }
    if (timeOrData && (s.has(CardField::timeLimit) || s.has(CardField::dataQuota))) {
        ++lines;
    }
    if (s.has(CardField::profile) || s.has(CardField::price)) {
        ++lines;
    }
    if (s.has(CardField::supportPhone) && !s.supportPhone.isEmpty()) {
        ++lines;
    }
    if (s.has(CardField::serial) || s.has(CardField::cardId) || s.has(CardField::batchId) ||
        s.has(CardField::createdAt)) {
        ++lines;
    }
    for (const CustomField &field : s.customFields) {
        if (field.visible && !field.value.isEmpty()) {
            ++lines;
        }
    }
    return lines;
}

} // namespace tavix::templates
