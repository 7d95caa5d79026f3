#include "host/plugins.h"

#include "host/plugins/printing_qt.h"
#include "host/plugins/secure_storage_keychain.h"
#include "host/plugins/sharing_desktop.h"

namespace tavix::host {

namespace {
using Registration = void (*)(PluginRegistry &);

struct PluginEntry {
    const char *name;
    Registration registration; // nullptr while the service does not exist yet
};

// The order is part of the contract with the application.
constexpr PluginEntry pluginTable[] = {
    {plugin_names::cloudDocuments, nullptr}, {plugin_names::authentication, nullptr},
    {plugin_names::cloudCore, nullptr},      {plugin_names::secureStorage, registerSecureStorage},
    {plugin_names::printing, registerPrinting}, {plugin_names::sharing, registerSharing},
    {plugin_names::urlLauncher, nullptr},
};
} // namespace

void registerPlugins(PluginRegistry &registry) {
    for (const PluginEntry &entry : pluginTable) {
        if (entry.registration) {
            entry.registration(registry);
        }
    }
}

} // namespace tavix::host
