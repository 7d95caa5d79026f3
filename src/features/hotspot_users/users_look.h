#pragma once

#include "features/hotspot_users/hotspot_user_view.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tavix::hotspot {

// The colour a user state is drawn in on the users screen and in the details sheet.
QColor stateColor(HotspotUserState state);

// The validity line of a user at `t`: the VuvaZuv minutes or continuous time not started yet,
// else when the expiry comes or came; "لم يُستخدم بعد" for a never used user without either,
// empty when there is nothing to say.
QString expiryText(const HotspotUserView &view, const QDateTime &t);

// The comment without its "ZQV="/"ZQE=" markers, trimmed.
QString readableComment(const QString &comment);

// A usage gauge's line: "<used> / <limit>", or "<used> • بلا حد" without a limit.
QString usageText(const QString &used, const std::optional<QString> &limit);

// Shared colours of the users screen.
namespace users_tone {
inline const QColor online{0x64, 0x92, 0xCE};
inline const QColor neverUsed{0x1E, 0x88, 0xE5};
inline const QColor teal{0x00, 0x83, 0x8F};
inline const QColor data{0x51, 0x87, 0xCD};
inline const QColor reseller{0x14, 0x49, 0x8E};
inline const QColor demo{0xE6, 0x51, 0x00};
inline const QColor liveDot{0x43, 0xA0, 0x47};
inline const QColor banner{0xEF, 0x6C, 0x00};
} // namespace users_tone

} // namespace tavix::hotspot
