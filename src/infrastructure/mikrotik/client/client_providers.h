#pragma once

// The application-wide router client and the small providers built on it.

#include "core/state/provider_container.h"
#include "infrastructure/mikrotik/client/router_connection.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tavix::mikrotik {

QCoro::Task<RouterConnectionConfig> buildRouterConfig(state::Ref &ref);
// The saved connection of the active router; rebuilt with its settings store and secrets.
inline const state::AsyncProvider<RouterConnectionConfig> routerConfigProvider{QStringLiteral("routerConfig"),
                                                                              buildRouterConfig};

std::shared_ptr<MikroTikClient> buildMikroTikClient(state::Ref &ref);
// The application-wide client, always a LockGuardedMikroTikClient: the demo client for guests
// and routers without a host, the pending client while the settings load or after they failed,
// else the client of createRouterClient, which saves the detected transport and first-use
// certificate pins into the settings of the router it was built for. The inner client is
// closed when the provider is rebuilt (guest state, configuration or lock changed) or disposed.
inline const state::Provider<std::shared_ptr<MikroTikClient>> mikrotikClientProvider{
    QStringLiteral("mikrotikClient"), buildMikroTikClient};

using RouterClientFactory = std::function<std::shared_ptr<MikroTikClient>(const RouterConnectionConfig &)>;
// createRouterClient without callbacks: connection tests before saving (callers close the
// clients they make).
inline const state::Provider<RouterClientFactory> routerTestClientFactoryProvider{
    QStringLiteral("routerTestClientFactory"),
    [](state::Ref &) -> RouterClientFactory {
        return [](const RouterConnectionConfig &config) { return createRouterClient(config); };
    }};

// The inner client of a LockGuardedMikroTikClient; any other client itself.
std::shared_ptr<MikroTikClient> unwrapClient(const std::shared_ptr<MikroTikClient> &client);
// Whether the router settings are still loading (a PendingConfigClient without an error).
bool isClientLoading(const std::shared_ptr<MikroTikClient> &client);
// "API", "REST", the label of an automatic client's current transport, or none.
std::optional<QString> connectionModeLabel(const std::shared_ptr<MikroTikClient> &client);

QCoro::Task<QList<HotspotProfileInfo>> buildHotspotProfileInfos(state::Ref &ref);
// The router's hotspot user profiles; stays loading while the settings load.
inline const state::AsyncProvider<QList<HotspotProfileInfo>> hotspotProfileInfosProvider{
    QStringLiteral("hotspotProfileInfos"), buildHotspotProfileInfos};

QCoro::Task<QStringList> buildHotspotProfiles(state::Ref &ref);
inline const state::AsyncProvider<QStringList> hotspotProfilesProvider{QStringLiteral("hotspotProfiles"),
                                                                       buildHotspotProfiles};

QCoro::Task<std::optional<ValidityEngineStatus>> buildValidityEngineStatus(state::Ref &ref);
// None for a guest or a router without a host.
inline const state::AsyncProvider<std::optional<ValidityEngineStatus>> validityEngineStatusProvider{
    QStringLiteral("validityEngineStatus"), buildValidityEngineStatus};

QCoro::Task<std::optional<RouterClock>> buildRouterClock(state::Ref &ref);
// None for a guest or a router without a host.
inline const state::AsyncProvider<std::optional<RouterClock>> routerClockProvider{QStringLiteral("routerClock"),
                                                                                 buildRouterClock};

} // namespace tavix::mikrotik
