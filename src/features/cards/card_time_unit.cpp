#include "features/cards/card_time_unit.h"

using namespace Qt::StringLiterals;

namespace tavix::cards::card_time_unit {

QString label(CardTimeUnit unit) {
    switch (unit) {
    case CardTimeUnit::Minutes:
        return u"دقيقة"_s;
    case CardTimeUnit::Hours:
        return u"ساعة"_s;
    case CardTimeUnit::Days:
        return u"يوم"_s;
    }
    return {};
}

QString routerSuffix(CardTimeUnit unit) {
    switch (unit) {
    case CardTimeUnit::Minutes:
        return u"m"_s;
    case CardTimeUnit::Hours:
        return u"h"_s;
    case CardTimeUnit::Days:
        return u"d"_s;
    }
    return {};
}

qint64 seconds(CardTimeUnit unit) {
    switch (unit) {
    case CardTimeUnit::Minutes:
        return 60;
    case CardTimeUnit::Hours:
        return 3600;
    case CardTimeUnit::Days:
        return 86400;
    }
    return 0;
}

QString labelOf(qint64 amount, CardTimeUnit unit) {
    if (amount < 1) {
        return {};
    }
    if (unit == CardTimeUnit::Minutes && amount % 60 == 0) {
        return QString::number(amount / 60) + u' ' + label(CardTimeUnit::Hours);
    }
    return QString::number(amount) + u' ' + label(unit);
}

} // namespace tavix::cards::card_time_unit
