#pragma once

#include "core/ids/id_generator.h"
#include "core/settings/card_time_mode.h"
#include "domain/cards/card_time_unit.h"
#include "engines/batch/batch_request.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavix::studio {

// An amount of time in one unit, as the studio's time field holds it.
struct TimeInput {
    qint64 amount = 0;
    cards::CardTimeUnit unit = cards::CardTimeUnit::Days;
    bool operator==(const TimeInput &) const = default;
};

// The parameters of the next batch as the operator edits them in the studio. Values are kept as
// set; their ranges are checked only when a batch is generated.
struct GenerationParams {
    int count = 100;
    QString profile = QStringLiteral("default");
    qint64 timeAmount = 30;
    cards::CardTimeUnit timeUnit = cards::CardTimeUnit::Days;
    qint64 windowAmount = 24;
    cards::CardTimeUnit windowUnit = cards::CardTimeUnit::Hours;
    double dataGb = 0.0;
    double unitPrice = 0.0;
    double unitCost = 0.0;
    int usernameLength = 9;
    int passwordLength = 6;
    ids::CodeCharset usernameCharset = ids::CodeCharset::digits;
    ids::CodeCharset passwordCharset = ids::CodeCharset::digits;
    QString prefix;
    batch::CardCodeMode codeMode = batch::CardCodeMode::sameCode;
    bool pushToRouter = true;
    CardTimeMode timeMode = CardTimeMode::Usage;

    struct Changes {
        std::optional<int> count = std::nullopt;
        std::optional<QString> profile = std::nullopt;
        std::optional<qint64> timeAmount = std::nullopt;
        std::optional<cards::CardTimeUnit> timeUnit = std::nullopt;
        std::optional<qint64> windowAmount = std::nullopt;
        std::optional<cards::CardTimeUnit> windowUnit = std::nullopt;
        std::optional<double> dataGb = std::nullopt;
        std::optional<double> unitPrice = std::nullopt;
        std::optional<double> unitCost = std::nullopt;
        std::optional<int> usernameLength = std::nullopt;
        std::optional<int> passwordLength = std::nullopt;
        std::optional<ids::CodeCharset> usernameCharset = std::nullopt;
        std::optional<ids::CodeCharset> passwordCharset = std::nullopt;
        std::optional<QString> prefix = std::nullopt;
        std::optional<batch::CardCodeMode> codeMode = std::nullopt;
        std::optional<bool> pushToRouter = std::nullopt;
        std::optional<CardTimeMode> timeMode = std::nullopt;
    };
    GenerationParams copyWith(const Changes &changes) const;

    // "30 يوم"; empty without a time.
    QString timeLabel() const;
    // "5 GB", "1.5 GB"; empty without a quota.
    QString dataLabel() const;
    // The usage window's label in usage-window mode; empty otherwise.
    QString windowLabel() const;
    // The router's total byte limit; none without a quota.
    std::optional<qint64> routerBytes() const;
    // The router's uptime limit ("30d", "12h", "45m"); none without a time.
    std::optional<QString> routerUptime() const;

    // The stored form: 17 members in a fixed order, the three money and data values always as
    // reals. fromJson never fails; each member falls back to its default on its own.
    QString toJson() const;
    static GenerationParams fromJson(const QJsonObject &object);

    // What the time field holds, normalised: whole days, else minutes when the hours are not
    // whole, else hours. None for text that is not a duration.
    static std::optional<TimeInput> parseTimeInput(const QString &text, cards::CardTimeUnit unit);
    // The same normalisation of a number of seconds; 0 of `unit` below one second.
    static TimeInput normalizeSeconds(qint64 seconds, cards::CardTimeUnit unit);

    bool operator==(const GenerationParams &) const = default;
};

} // namespace tavix::studio
