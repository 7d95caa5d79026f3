#pragma once

#include "features/router_scripts/managed_item.h"

#include <QList>

namespace tavix::router_scripts {

// The fixed catalogue of ready-made hotspot profiles the installer can create in one step:
// fifteen time profiles, then ten data profiles. Each list is built once and shared.
namespace ReadyProfiles {
// "1H" to "12H", "24", "7D" and "HGD" (no duration; its note asks for one).
const QList<ReadyProfile> &time();
// "1Giga" to "10Giga".
const QList<ReadyProfile> &data();
// The time profiles followed by the data profiles: the order of creation and of the results.
const QList<ReadyProfile> &all();
} // namespace ReadyProfiles

} // namespace tavix::router_scripts
