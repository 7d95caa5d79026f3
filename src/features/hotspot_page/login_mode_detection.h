#pragma once

// Public face: the hotspot page editor names the mode of a page it is shown, and the router's
// page is read through it.

#include "features/hotspot_page/hotspot_login_mode.h"

#include <QString>
#include <optional>

namespace tavix::hotspot_page {

// "<!-- tavix-login-mode: same_code -->": written into every login page this system makes.
QString loginModeMarker(HotspotLoginMode mode);
// The mode of a login page: its marker, else a reading of its inputs and scripts; none for an
// empty page or one without a user-name input.
std::optional<HotspotLoginMode> detectLoginMode(const QString &page);

} // namespace tavix::hotspot_page
