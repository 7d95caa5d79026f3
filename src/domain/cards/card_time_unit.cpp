#include "domain/cards/card_time_unit.h"

using namespace Qt::StringLiterals;

namespace tavix::cards::card_time_unit {

QString name(CardTimeUnit unit) {
    switch (unit) {
    case CardTimeUnit::Minutes:
        return u"minutes"_s;
    case CardTimeUnit::Hours:
        return u"hours"_s;
    case CardTimeUnit::Days:
        return u"days"_s;
    }
    return {};
}

std::optional<CardTimeUnit> fromName(const QString &text) {
    for (CardTimeUnit unit : {CardTimeUnit::Minutes, CardTimeUnit::Hours, CardTimeUnit::Days}) {
        if (name(unit) == text) {
            return unit;
        }
    }
    return std::nullopt;
}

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

QString labelOfSeconds(qint64 seconds) {
    if (seconds < 1) {
        return {};
    }
    if (seconds % 86400 == 0) {
        return labelOf(seconds / 86400, CardTimeUnit::Days);
    }
    if (seconds % 3600 != 0) {
        return labelOf((seconds + 59) / 60, CardTimeUnit::Minutes);
    }
    return labelOf(seconds / 3600, CardTimeUnit::Hours);
}

} // namespace tavix::cards::card_time_unit
