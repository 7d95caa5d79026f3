#pragma once

// The router status poller: polls the active router every 12 seconds while the window shows,
// keeps a short history of its load and publishes one SystemStatus per change. After a good
// poll of a real router it starts two upkeep jobs, each at most once a minute.

#include "core/state/provider_container.h"
#include "domain/router_status/system_status.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavix {
class ClockTimer;
class WindowLifecycle;
} // namespace tavix

namespace tavix::router_status {

// What a reconciliation of the router's hotspot users with the vault changed.
struct VaultSyncCounts {
    int active = 0;
    int used = 0;
    int expired = 0;
    int routerDeleted = 0;
    bool changedVault() const { return active + used + expired > 0 || routerDeleted > 0; }
};

// How a drain of the removal queue went: users taken off the queue, and what stopped it.
struct RemovalDrainOutcome {
    qint64 removed = 0;
    std::exception_ptr error;
};

// The upkeep jobs after a good poll. A job left empty is skipped.
struct RouterUpkeep {
    // Pending router removals of the active router.
    std::function<QCoro::Task<qint64>()> countPendingRemovals;
    // Works through the removal queue.
    std::function<QCoro::Task<RemovalDrainOutcome>()> drainRemovals;
    std::function<QCoro::Task<VaultSyncCounts>()> syncWithVault;
};

// The reconciliation of the router's hotspot users with the vault. It belongs to the hotspot
// users, which install it at start-up (hotspot::installVaultSync); without it the poller leaves
// that job out.
using VaultSyncJob = std::function<QCoro::Task<VaultSyncCounts>(state::ProviderContainer &)>;
inline const state::Provider<VaultSyncJob> vaultSyncJobProvider{QStringLiteral("vaultSyncJob"),
                                                                [](state::Ref &) { return VaultSyncJob{}; }};

// The jobs read the container when they start, which may be after the poller has awaited
// another job; once the container has ended they do nothing.
RouterUpkeep buildRouterUpkeep(state::Ref &ref);
inline const state::Provider<RouterUpkeep> routerUpkeepProvider{QStringLiteral("routerUpkeep"),
                                                                buildRouterUpkeep};

// Not the demo client, not the client waiting for the router settings.
bool isRealRouter(const std::shared_ptr<mikrotik::MikroTikClient> &client);

class SystemMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds pollInterval{12};
    static constexpr std::chrono::seconds upkeepInterval{60};

    explicit SystemMonitor(state::ProviderContainer &container);
    ~SystemMonitor() override;

    const SystemStatus &status() const { return m_status; }
    bool isPaused() const { return m_paused; }

    // One forced poll with the current router client; a failure shows in the status.
    QCoro::Task<> refresh();

private:
    void reset();
    void startPolling();
    void stopTimer();
    void pause();
    void resume();
    void publish(SystemStatus status);
    QCoro::Task<> poll(std::shared_ptr<mikrotik::MikroTikClient> client, quint64 generation, bool forced);
    void failed(const std::shared_ptr<mikrotik::MikroTikClient> &client, quint64 generation, bool forced,
                std::exception_ptr error);
    void runUpkeep(const std::shared_ptr<mikrotik::MikroTikClient> &client);
    QCoro::Task<> drainRemovals(RouterUpkeep upkeep);
    QCoro::Task<> syncVault(RouterUpkeep upkeep);
    QDateTime now() const;

    state::ProviderContainer &m_container;
    state::Subscription m_clientSubscription;
    std::shared_ptr<mikrotik::MikroTikClient> m_client;
    std::shared_ptr<WindowLifecycle> m_lifecycle;
    std::unique_ptr<ClockTimer> m_timer;
    SystemStatus m_status;
    bool m_publishing = false; // false while the first status is built
    bool m_busy = false;
    bool m_paused = false;
    quint64 m_generation = 0;
    qint64 m_ticks = 0;
    int m_failures = 0;
    std::optional<QDateTime> m_lastDrain;
    std::optional<QDateTime> m_lastSync;
    bool m_syncRunning = false;
};

std::shared_ptr<SystemMonitor> buildSystemMonitorService(state::Ref &ref);
// The poller itself; it lives for the rest of the run once first read.
inline const state::Provider<std::shared_ptr<SystemMonitor>> systemMonitorServiceProvider{
    QStringLiteral("systemMonitorService"), buildSystemMonitorService};

SystemStatus buildSystemStatus(state::Ref &ref);
// The current status of the active router; readers watch it to rebuild on every change.
inline const state::StateProvider<SystemStatus> systemMonitorProvider{QStringLiteral("systemMonitor"),
                                                                      buildSystemStatus};

} // namespace tavix::router_status
