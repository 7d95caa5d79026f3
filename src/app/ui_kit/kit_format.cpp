/*
 * Formats numbers, amounts and times as fixed text that does not depend on the locale. The helpers
 * group digits into thousands, pad to two digits and choose the Arabic count phrase.
 */
#include "app/ui_kit/kit_format.h"

#include <cmath>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace tavix::ui_kit::format {

namespace {

QString grouped(std::uint64_t value) {
    const QString digits = QString::number(value);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        out += digits.at(i);
        // left counts the digits still to come; a comma follows a digit when that count is a
        // positive multiple of three, so 1234567 becomes 1,234,567.
        const qsizetype left = digits.size() - i - 1;
        if (left > 0 && left % 3 == 0) {
            out += u',';
        }
    }
    return out;
}

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, u'0');
}

// One of the count phrases: 1, 2, 3 to 10, 11 and more.
QString phrase(qint64 count, const QString &one, const QString &two, const QString &few,
               const QString &many) {
    if (count == 1) {
        return one;
    }
    if (count == 2) {
        return two;
    }
    // From 3 to 10 the number is followed by the few word, and from 11 up by the many word; 5
    // gives "5 " plus few.
    return QString::number(count) + u' ' + (count <= 10 ? few : many);
}

} // namespace

QString integer(double value) {
    const double rounded = std::round(value); // halves away from zero
    const bool negative = rounded < 0;
    // Groups the magnitude, then prefixes the sign; -0.4 rounds to -0, which is not below zero, so
    // it shows as 0.
    const QString text = grouped(std::uint64_t(std::fabs(rounded)));
    return negative ? u'-' + text : text;
}

QString money(double value) {
    // Rounds to whole cents first: 1234.5 gives 123450 cents, shown as 1,234.50, and 2.004 gives
    // 200 cents, shown as 2.
    const double cents = std::round(std::fabs(value) * 100.0);
    // A value that rounds to zero cents, such as -0.004, shows as 0 with no sign.
    const bool negative = value < 0 && cents != 0;
    const auto whole = std::uint64_t(cents);
    QString text = grouped(whole / 100);
    if (whole % 100 != 0) {
        text += u'.' + twoDigits(int(whole % 100));
    }
    return negative ? u'-' + text : text;
}

QString dateTime(const QDateTime &moment) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    return QString::number(d.year()) + u'-' + twoDigits(d.month()) + u'-' + twoDigits(d.day()) + u' ' +
           twoDigits(t.hour()) + u':' + twoDigits(t.minute());
}

QString relative(const QDateTime &moment, const QDateTime &now) {
    // A positive delta means the moment is in the past; the division to seconds truncates toward
    // zero.
    const qint64 delta = moment.msecsTo(now) / 1000;
    const bool future = delta < 0;
    const qint64 seconds = future ? -delta : delta;
    if (seconds < 45) {
        return future ? u"بعد لحظات"_s : u"الآن"_s;
    }
    const qint64 minutes = seconds / 60;
    const qint64 hours = seconds / 3600;
    const qint64 days = seconds / 86400;
    QString text;
    if (minutes < 60) {
        // From 45 to 59 seconds, minutes is 0 and is raised to 1, so the text reads as one minute.
        text = phrase(std::max<qint64>(1, minutes), u"دقيقة"_s, u"دقيقتين"_s, u"دقائق"_s, u"دقيقة"_s);
    } else if (hours < 24) {
        text = phrase(hours, u"ساعة"_s, u"ساعتين"_s, u"ساعات"_s, u"ساعة"_s);
    } else if (days < 30) {
        text = phrase(days, u"يوم"_s, u"يومين"_s, u"أيام"_s, u"يوماً"_s);
    } else if (days < 365) {
        // A month counts as 30 days and a year as 365, so 95 days gives 3 months.
        text = phrase(days / 30, u"شهر"_s, u"شهرين"_s, u"أشهر"_s, u"شهراً"_s);
    } else {
        text = phrase(days / 365, u"سنة"_s, u"سنتين"_s, u"سنوات"_s, u"سنة"_s);
    }
    return (future ? u"بعد "_s : u"منذ "_s) + text;
}

} // namespace tavix::ui_kit::format
