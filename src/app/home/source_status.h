#pragma once

// What the home shell and the data-source chip read about the router: whether the current
// router client is the demo client, and the router status that the status poller publishes.

#include "core/state/provider_container.h"
#include "infrastructure/mikrotik/system_records.h"

#include <QString>
#include <optional>

namespace tavix::home {

// The router status as far as the shell and the chip read it.
struct SystemStatus {
    bool connected = false;
    bool demo = false;
    bool settingsLoading = false;
    std::optional<QString> lastError;
    QString routerName;
    QString identity;
    QString connectionMode; // "API", "REST" or empty when not known
    int activeUsers = 0;      // connected hotspot users
    bool activeKnown = false; // whether activeUsers has been read from the router
    // The router's system resource as last read (its board and RouterOS version), when known.
    std::optional<mikrotik::RouterResource> resource;

    // The one-line status text.
    QString sourceLabel() const;
};

// Whether the application-wide router client is the demo client.
bool buildIsDemoClient(state::Ref &ref);
inline const state::Provider<bool> isDemoClientProvider{QStringLiteral("isDemoClient"), buildIsDemoClient};

// The current status of the active router. The status poller fills it; until it runs the router
// counts as not connected yet (or demo, with the demo client).
SystemStatus buildSystemStatus(state::Ref &ref);
inline const state::StateProvider<SystemStatus> systemMonitorProvider{QStringLiteral("systemMonitor"),
                                                                      buildSystemStatus};

} // namespace tavix::home
