#include "features/hotspot_users/hotspot_labels.h"

#include "core/utils/formatters.h"
#include "domain/cards/card_time_unit.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::hotspot {

QString timeLabelOf(const std::optional<QString> &routerDuration) {
    if (!routerDuration) {
        return {};
    }
    const qint64 seconds = parseRouterOsDuration(*routerDuration).count();
    if (seconds <= 0) {
        return {};
    }
    if (seconds % 86400 == 0) {
        return QString::number(seconds / 86400) + u" يوم"_s;
    }
    if (seconds % 3600 == 0) {
        return QString::number(seconds / 3600) + u" ساعة"_s;
    }
    if (seconds % 60 == 0) {
        return cards::card_time_unit::labelOf(seconds / 60, cards::CardTimeUnit::Minutes);
    }
    return fmtDuration(std::chrono::seconds(seconds));
}

QString minutesLabel(qint64 minutes) {
    QString inner;
    if (minutes % 1440 == 0 && minutes != 0) {
        const qint64 days = minutes / 1440;
        const QString word = days == 1 ? u"يوم"_s : days == 2 ? u"يومان"_s : days <= 10 ? u"أيام"_s : u"يوماً"_s;
        inner = QString::number(days) + u' ' + word;
    } else if (minutes % 60 == 0 && minutes != 0) {
        const qint64 hours = minutes / 60;
        const QString word = hours == 1 ? u"ساعة"_s : hours == 2 ? u"ساعتان"_s : hours <= 10 ? u"ساعات"_s : u"ساعة"_s;
        inner = QString::number(hours) + u' ' + word;
    } else {
        inner = fmtDuration(std::chrono::minutes(minutes));
    }
    if (minutes > 59) {
        return QString::number(minutes) + u" دقيقة ("_s + inner + u')';
    }
    return QString::number(minutes) + u" دقيقة"_s;
}

QString dataLabelOf(std::optional<qint64> bytes) {
    if (!bytes || *bytes <= 0) {
        return {};
    }
    const double gb = std::round(double(*bytes) / 1073741824.0 * 100.0) / 100.0;
    QString text = QString::number(gb, 'f', 2);
    while (text.endsWith(u'0')) {
        text.chop(1);
    }
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    return text + u" GB"_s;
}

} // namespace tavix::hotspot
