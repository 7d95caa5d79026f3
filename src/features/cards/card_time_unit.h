#pragma once

#include <QString>

namespace tavix::cards {

// The units in which a card's time and usage window are entered.
enum class CardTimeUnit { Minutes, Hours, Days };

namespace card_time_unit {
QString label(CardTimeUnit unit);        // "دقيقة", "ساعة", "يوم"
QString routerSuffix(CardTimeUnit unit); // "m", "h", "d"
qint64 seconds(CardTimeUnit unit);       // 60, 3600, 86400

// "<amount> <unit>"; empty below 1. Minutes that make whole hours read as hours.
QString labelOf(qint64 amount, CardTimeUnit unit);
} // namespace card_time_unit

} // namespace tavix::cards
