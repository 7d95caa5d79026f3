#pragma once

// Public face: the print studio checks its card code mode against the router's login page with
// codeModeConflict and names the page's mode with the label functions.

#include "engines/batch/batch_request.h"

#include <QString>
#include <optional>

namespace tavix::hotspot_page {

// How the hotspot login page sends the card's code to the router, in the order the editor
// offers them.
enum class HotspotLoginMode { usernameOnly, sameCode, separate };

namespace hotspot_login_mode {
inline constexpr HotspotLoginMode all[] = {HotspotLoginMode::usernameOnly, HotspotLoginMode::sameCode,
                                           HotspotLoginMode::separate};
// The stored value: "username_only", "same_code", "separate".
QString wireValue(HotspotLoginMode mode);
// The mode of a stored value, or none.
std::optional<HotspotLoginMode> fromWireValue(const QString &value);
// The mode of a stored design's value: anything unknown reads as sameCode.
HotspotLoginMode fromValue(const QString &value);
QString label(HotspotLoginMode mode);
QString description(HotspotLoginMode mode);
} // namespace hotspot_login_mode

// Why cards of `codeMode` cannot sign in through a login page of `loginMode`, or none (a
// separate page takes every card; an unknown page is not judged).
std::optional<QString> codeModeConflict(std::optional<HotspotLoginMode> loginMode,
                                        batch::CardCodeMode codeMode);

} // namespace tavix::hotspot_page
