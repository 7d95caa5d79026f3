#pragma once

// Public face: the colours and words of card statuses, shared with the hotspot users list.

#include "domain/cards/card_status.h"

#include <QColor>
#include <QString>
#include <QVariantMap>

namespace tavix::vault {

// The colour of a card status wherever card statuses are listed; cancelled cards take the
// theme's error colour.
QColor statusColor(cards::CardStatus status);

// Colours of the vault's pills and accents.
namespace tone {
inline const QColor demo{0xE6, 0x51, 0x00};
inline const QColor synced{0x3E, 0x8A, 0x6B};
inline const QColor printed{0x3B, 0x74, 0xB8};
inline const QColor templateName{0x51, 0x87, 0xCD};
inline const QColor grey{0x7D, 0x76, 0x69};
inline const QColor teal{0x4E, 0x8A, 0x97};
inline const QColor batchAccent{0x5A, 0x8C, 0xCD};
inline const QColor price{0x14, 0x49, 0x8E};
inline const QColor demoPill{0xB4, 0x80, 0x2F};
inline const QColor allChip{0x20, 0x57, 0x9E};
inline const QColor deleteRed{0xB4, 0x55, 0x4D};
} // namespace tone

// One pill as the views draw it: {text, color, icon, tooltip}.
QVariantMap pill(const QString &text, const QColor &color, const QString &icon = {}, const QString &tooltip = {});

} // namespace tavix::vault
