#pragma once

#include "host/api/plugin_registry.h"

namespace tavix::host {

// Registers the platform plug-ins in their fixed order: cloud document database,
// authentication, cloud core, secure storage, printing, sharing, URL launching.
// A plug-in whose service is not built yet registers nothing.
void registerPlugins(PluginRegistry &registry);

} // namespace tavix::host
