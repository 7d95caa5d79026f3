#pragma once

#include "features/hotspot_users/hotspot_user_view.h"

#include <QDateTime>
#include <QVariantMap>

namespace tavix::hotspot {

// Everything the details sheet of one user shows, worded for `now`, with its action chips
// enabled as `locked` (the emergency lock when the sheet opened) allows:
// {name, stateLabel, stateColor, routerRows: [{label, value}], hasCard, vaultRows, lockedPill,
//  deletedPill, chips: [{key, label, enabled, danger}]}.
QVariantMap userDetails(const HotspotUserView &view, const QDateTime &now, bool locked);

} // namespace tavix::hotspot
