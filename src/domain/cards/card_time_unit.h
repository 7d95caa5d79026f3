#pragma once

#include <QString>

#include <optional>

namespace tavix::cards {

// The units in which a card's time and usage window are entered.
enum class CardTimeUnit { Minutes, Hours, Days };

namespace card_time_unit {
// The stored name: "minutes", "hours", "days".
QString name(CardTimeUnit unit);
std::optional<CardTimeUnit> fromName(const QString &name);
QString label(CardTimeUnit unit);        // "دقيقة", "ساعة", "يوم"
QString routerSuffix(CardTimeUnit unit); // "m", "h", "d"
qint64 seconds(CardTimeUnit unit);       // 60, 3600, 86400

// "<amount> <unit>"; empty below 1. Minutes that make whole hours read as hours.
QString labelOf(qint64 amount, CardTimeUnit unit);
// A duration in seconds as labelOf words it: whole days as days, else minutes (rounded up) when
// the hours are not whole, else hours. Empty below 1.
QString labelOfSeconds(qint64 seconds);
} // namespace card_time_unit

} // namespace tavix::cards
