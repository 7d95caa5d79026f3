#pragma once

#include "core/ids/id_generator.h"
#include "core/settings/card_time_mode.h"
#include "domain/cards/card_time_unit.h"
#include "engines/template/card_sheet_settings.h"

#include <QString>
#include <optional>

namespace tavix::batch {

// How a card's password relates to its user name. Stored by name.
enum class CardCodeMode { usernameOnly, sameCode, separate };

namespace card_code_mode {
QString name(CardCodeMode mode);
// The mode of that stored name, or none.
std::optional<CardCodeMode> fromName(const QString &name);
QString label(CardCodeMode mode);
QString hint(CardCodeMode mode);
} // namespace card_code_mode

// What the user asked for: a batch of `count` cards.
struct BatchRequest {
    int count = 1; // callers validate the upper bound
    QString profile;
    templates::CardSheetSettings settings;
    QString dataLabel;
    QString timeLabel;
    double unitPrice = 0;
    double unitCost = 0;
    int usernameLength = 6;
    int passwordLength = 6;
    ids::CodeCharset usernameCharset = ids::CodeCharset::digits;
    ids::CodeCharset passwordCharset = ids::CodeCharset::digits;
    QString usernamePrefix; // used as it is
    CardCodeMode codeMode = CardCodeMode::usernameOnly;
    QString cardIdPrefix = QStringLiteral("MO");
    std::optional<qint64> limitBytesTotal;
    std::optional<QString> routerUptime; // a RouterOS duration such as "30d"
    QString note;
    bool pushToRouter = false;
    CardTimeMode timeMode = CardTimeMode::Usage;
    qint64 timeAmount = 0;
    cards::CardTimeUnit timeUnit = cards::CardTimeUnit::Hours;
    qint64 windowAmount = 0;
    cards::CardTimeUnit windowUnit = cards::CardTimeUnit::Days;

    static constexpr int maxUsernameChars = 9;

    // The card's time: the amount in its unit, else the router uptime text.
    std::optional<qint64> validitySeconds() const;
    // The usage window in usage-window mode, 0 otherwise.
    qint64 windowSeconds() const;
    // The uptime limit written in usage and usage-window modes; none in the others.
    std::optional<QString> routerLimitUptime() const;
    // The validity stored with the batch: none for usage cards, the window for usage-window cards.
    std::optional<qint64> storedValiditySeconds() const;
    // Why the request cannot be generated, or none.
    std::optional<QString> validationError() const;
};

} // namespace tavix::batch
