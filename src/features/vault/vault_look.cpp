#include "features/vault/vault_look.h"

#include "ui/theme/theme.h"

using namespace Qt::StringLiterals;

namespace tavix::vault {

QColor statusColor(cards::CardStatus status) {
    using cards::CardStatus;
    switch (status) {
    case CardStatus::Generated: return QColor(0x2E, 0x75, 0xD1);
    case CardStatus::Printed: return QColor(0x23, 0x66, 0xBE);
    case CardStatus::Sold: return QColor(0x19, 0x57, 0xA9);
    case CardStatus::Active: return QColor(0x11, 0x49, 0x92);
    case CardStatus::Used: return QColor(0x0B, 0x3B, 0x7A);
    case CardStatus::Expired: return QColor(0x7D, 0x76, 0x69);
    case CardStatus::Cancelled: return theme::Theme::instance().error();
    }
    return QColor(0x7D, 0x76, 0x69);
}

QVariantMap pill(const QString &text, const QColor &color, const QString &icon, const QString &tooltip) {
    return {{u"text"_s, text}, {u"color"_s, color}, {u"icon"_s, icon}, {u"tooltip"_s, tooltip}};
}

} // namespace tavix::vault
