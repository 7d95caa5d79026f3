#pragma once

#include "host/api/plugin_registry.h"

#include <functional>
#include <string>
#include <vector>

class QQuickView;

namespace tavix::host {

// What the host hands to the application's entry point.
struct HostContext {
    // The command-line arguments after the program name, as UTF-8, order kept.
    std::vector<std::string> arguments;
    // The main window with its Qt Quick engine; hidden until the application has built its
    // first frame.
    QQuickView *view = nullptr;
    PluginRegistry *plugins = nullptr;
    // The folder `data` beside the executable (the application library and its assets).
    std::string dataDirectory;
    // The application calls this once its root view has been built: the host then shows the
    // window. Calling `fail` instead makes the host end with exit code 1.
    std::function<void()> rootReady;
    std::function<void(const std::string &reason)> fail;
};

} // namespace tavix::host

// The entry point exported by data/app.so. Returns 0 when start-up has begun; any other value
// means the application cannot start.
extern "C" {
using TavixAppMainFn = int (*)(const tavix::host::HostContext *context);
}
inline constexpr const char *tavixAppMainSymbol = "tavixAppMain";
