#pragma once

#include <QDateTime>
#include <QString>

// The number and date texts the kit shows, written the fixed way of the application (ASCII
// digits, "," between thousands, "." before decimals), whatever the locale.
namespace tavix::ui_kit::format {

QString integer(double value);             // nearest whole number, halves away from zero
QString money(double value);               // at most two decimals, none when the cents are 0
QString dateTime(const QDateTime &moment); // 2026-03-05 07:04
QString relative(const QDateTime &moment, const QDateTime &now); // منذ 3 دقائق, بعد ساعة, الآن

} // namespace tavix::ui_kit::format
