#pragma once

// Public face: the print studio reads the login mode of the page the active router serves,
// to match its card code mode to it; the hotspot page editor re-reads it after an upload.

#include "core/state/provider_container.h"
#include "features/hotspot_page/hotspot_login_mode.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace tavix::hotspot_page {

// The mode of the router's current login page: the login.html of the folder the hotspot serves
// first, then the others by rank ("hotspot/login.html", "flash/hotspot/login.html", then the
// shortest paths), at most three pages read; none when none is recognised. Failures of the
// file list or of a page read reach the caller.
QCoro::Task<std::optional<HotspotLoginMode>>
readRouterLoginMode(std::shared_ptr<mikrotik::MikroTikClient> client);

QCoro::Task<std::optional<HotspotLoginMode>> buildRouterLoginMode(state::Ref &ref);
// The active router's login page mode; none for a router without a host, the demo client or any
// failure. Rebuilt when the connection settings or the client change.
inline const state::AsyncProvider<std::optional<HotspotLoginMode>> routerLoginModeProvider{
    QStringLiteral("routerLoginMode"), buildRouterLoginMode};

} // namespace tavix::hotspot_page
