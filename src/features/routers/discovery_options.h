#pragma once

// Public face: the discovery options the settings screen's connection test uses.

#include "core/state/provider_container.h"
#include "infrastructure/mikrotik/net/mndp.h"

namespace tavix::routers {

// How routers are looked for on the local network: the MNDP search and its port probe, and the
// sweep of the local private networks. Tests aim them at loopback.
inline const state::Provider<mikrotik::net::DiscoveryOptions> discoveryOptionsProvider{
    QStringLiteral("discoveryOptions"), [](state::Ref &) { return mikrotik::net::DiscoveryOptions(); }};
inline const state::Provider<mikrotik::net::ScanOptions> scanOptionsProvider{
    QStringLiteral("scanOptions"), [](state::Ref &) { return mikrotik::net::ScanOptions(); }};

} // namespace tavix::routers
