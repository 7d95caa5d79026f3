#include "domain/cards/card_status.h"

using namespace Qt::StringLiterals;

namespace tavix::cards {

namespace card_status {

namespace {
struct StatusText {
    CardStatus status;
    const char16_t *value;
    const char16_t *label;
};
constexpr StatusText statusTexts[] = {
    {CardStatus::Generated, u"generated", u"مولَّد"}, {CardStatus::Printed, u"printed", u"مطبوع"},
    {CardStatus::Sold, u"sold", u"مباع"},             {CardStatus::Active, u"active", u"نشط"},
    {CardStatus::Used, u"used", u"مستهلك"},           {CardStatus::Expired, u"expired", u"منتهي"},
    {CardStatus::Cancelled, u"cancelled", u"ملغى"},
};

const StatusText &textOf(CardStatus status) {
    for (const StatusText &t : statusTexts) {
        if (t.status == status) {
            return t;
        }
    }
    return statusTexts[0];
}
} // namespace

const std::array<CardStatus, 7> &all() {
    static const std::array<CardStatus, 7> statuses{CardStatus::Generated, CardStatus::Printed, CardStatus::Sold,
                                                    CardStatus::Active,    CardStatus::Used,    CardStatus::Expired,
                                                    CardStatus::Cancelled};
    return statuses;
}

QString value(CardStatus status) { return QString::fromUtf16(textOf(status).value); }
QString label(CardStatus status) { return QString::fromUtf16(textOf(status).label); }

CardStatus fromValue(const QString &text) {
    for (const StatusText &t : statusTexts) {
        if (text == QString::fromUtf16(t.value)) {
            return t.status;
        }
    }
    return CardStatus::Generated;
}

bool canTransitionTo(CardStatus from, CardStatus to) {
    using S = CardStatus;
    switch (from) {
    case S::Generated:
        return to == S::Printed || to == S::Sold || to == S::Active || to == S::Cancelled;
    case S::Printed:
        return to == S::Sold || to == S::Active || to == S::Cancelled;
    case S::Sold:
        return to == S::Active || to == S::Used || to == S::Expired || to == S::Cancelled;
    case S::Active:
        return to == S::Used || to == S::Expired || to == S::Cancelled;
    case S::Used:
    case S::Expired:
    case S::Cancelled:
        return false;
    }
    return false;
}

bool canManuallyTransitionTo(CardStatus from, CardStatus to) {
    using S = CardStatus;
    switch (from) {
    case S::Generated:
        return to == S::Printed;
    case S::Sold:
        return to == S::Active || to == S::Used || to == S::Expired;
    case S::Active:
        return to == S::Used || to == S::Expired;
    default:
        return false;
    }
}

} // namespace card_status

namespace batch_print_status {

QString value(BatchPrintStatus status) {
    switch (status) {
    case BatchPrintStatus::NotPrinted:
        return u"not_printed"_s;
    case BatchPrintStatus::Printed:
        return u"printed"_s;
    case BatchPrintStatus::Reprinted:
        return u"reprinted"_s;
    }
    return {};
}

QString label(BatchPrintStatus status) {
    switch (status) {
    case BatchPrintStatus::NotPrinted:
        return u"غير مطبوعة"_s;
    case BatchPrintStatus::Printed:
        return u"مطبوعة"_s;
    case BatchPrintStatus::Reprinted:
        return u"أُعيدت طباعتها"_s;
    }
    return {};
}

BatchPrintStatus fromValue(const QString &text) {
    for (BatchPrintStatus s : {BatchPrintStatus::Printed, BatchPrintStatus::Reprinted}) {
        if (text == value(s)) {
            return s;
        }
    }
    return BatchPrintStatus::NotPrinted;
}

} // namespace batch_print_status

} // namespace tavix::cards
