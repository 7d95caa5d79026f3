#pragma once

#include "core/state/provider_container.h"
#include "host/api/plugin_registry.h"

namespace tavix {

// The platform services the host registered (secure storage, printing, …). Start-up puts the
// host's registry here; without a host (tests, tools) there is none, and every service counts
// as absent.
inline const state::Provider<const host::PluginRegistry *> pluginRegistryProvider{
    QStringLiteral("pluginRegistry"), [](state::Ref &) -> const host::PluginRegistry * { return nullptr; }};

} // namespace tavix
