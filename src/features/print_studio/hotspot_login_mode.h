#pragma once

#include "core/state/provider_container.h"
#include "engines/batch/batch_request.h"

#include <QString>

#include <optional>

namespace tavix::studio {

// How the router's hotspot login page asks for the card's codes.
enum class HotspotLoginMode { usernameOnly, sameCode, separate };

namespace hotspot_login_mode {
// "username_only", "same_code", "separate".
QString wireValue(HotspotLoginMode mode);
std::optional<HotspotLoginMode> fromWireValue(const QString &value);
QString label(HotspotLoginMode mode);
QString description(HotspotLoginMode mode);
} // namespace hotspot_login_mode

// Why cards of `codeMode` cannot sign in through a login page of `loginMode`, or none (a
// separate page takes every card; an unknown page is not judged).
std::optional<QString> codeModeConflict(std::optional<HotspotLoginMode> loginMode, batch::CardCodeMode codeMode);

// The active router's login page mode; none while it has not been read. Nothing reads the
// router's login page yet, so it stays none and the conflict check stays silent.
inline const state::AsyncProvider<std::optional<HotspotLoginMode>> routerLoginModeProvider{
    QStringLiteral("routerLoginMode"),
    [](state::Ref &) -> QCoro::Task<std::optional<HotspotLoginMode>> { co_return std::nullopt; }};

} // namespace tavix::studio
