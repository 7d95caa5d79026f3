/*
 * Polls the active router client on a repeating clock timer and turns each result into a
 * SystemStatus, which it keeps and, once the first one is built, sets into the provider container.
 * reset runs at construction and on every change of the client provider: it bumps a generation
 * counter so polls begun for the old client drop their results, restarts polling unless the window
 * is hidden, and publishes a fresh status. poll reads resources on every tick, active users on
 * every third and identity on every twelfth, and hands errors to failed. After a good poll of a
 * real router, runUpkeep may spawn the removal drain and the vault sync, each spaced by
 * upkeepInterval.
 */
#include "domain/router_status/system_monitor.h"

#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "core/utils/tasks.h"
#include "core/utils/window_lifecycle.h"
#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"
#include "domain/cards/router_removal_service.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/client/pending_config_client.h"
#include "infrastructure/mikrotik/mikrotik_exception.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace tavix::router_status {

namespace {

// The repository is taken by value, so the coroutine frame keeps its own shared_ptr for as long as
// the count is awaited.
QCoro::Task<qint64> pendingRemovalsOf(std::shared_ptr<cards::CardsRepository> store) {
    const qint64 count = co_await store->countPendingRemovals();
    co_return count;
}

// Copies only the removed count and the error out of the service's result into the poller's own
// outcome type.
QCoro::Task<RemovalDrainOutcome> drainOf(std::shared_ptr<cards::RouterRemovalService> service) {
    const cards::RouterRemovalResult result = co_await service->drain();
    co_return RemovalDrainOutcome{result.removed, result.error};
}

// A task that completes at once with a value-initialised T, used once the container is gone: a
// count of 0 makes drainRemovals stop at its pending <= 0 check.
template <typename T> QCoro::Task<T> nothing() { co_return T{}; }

// Rethrows the stored exception only to pick its text: a MikroTikException gives its own message,
// and any other exception gets one fixed message.
QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const mikrotik::MikroTikException &e) {
        return e.message();
    } catch (...) {
        return u"تعذر الاتصال بالراوتر"_s;
    }
}

} // namespace

// The jobs capture a QPointer to the container rather than the Ref, so each job looks up its
// service when it is called and returns an empty result once the container has been destroyed.
RouterUpkeep buildRouterUpkeep(state::Ref &ref) {
    const QPointer<state::ProviderContainer> guarded(&ref.container());
    RouterUpkeep upkeep;
    upkeep.countPendingRemovals = [guarded] {
        return guarded ? pendingRemovalsOf(guarded->read(cards::cardsRepositoryProvider)) : nothing<qint64>();
    };
    upkeep.drainRemovals = [guarded] {
        return guarded ? drainOf(guarded->read(cards::routerRemovalServiceProvider)) : nothing<RemovalDrainOutcome>();
    };
    // An empty VaultSyncJob leaves syncWithVault empty, and runUpkeep then never starts a vault
    // sync.
    if (const VaultSyncJob &job = ref.watch(vaultSyncJobProvider)) {
        upkeep.syncWithVault = [guarded, job] { return guarded ? job(*guarded) : nothing<VaultSyncCounts>(); };
    }
    return upkeep;
}

// A null client is checked here first, so it counts as not real without reaching the removal
// service.
bool isRealRouter(const std::shared_ptr<mikrotik::MikroTikClient> &client) {
    return client && cards::RouterRemovalService::isRealRouter(client);
}

// reset runs before m_publishing is set, so the first status is only stored; it reaches the
// container through buildSystemStatus, which reads status() from this object.
SystemMonitor::SystemMonitor(state::ProviderContainer &container)
    : m_container(container) {
    reset();
    // Every change of the client provider runs reset again, replacing the client, the generation
    // and the timer.
    m_clientSubscription = container.listen(mikrotik::mikrotikClientProvider, [this] { reset(); });
    m_publishing = true;
}

SystemMonitor::~SystemMonitor() { stopTimer(); }

QDateTime SystemMonitor::now() const { return m_container.read(appClockProvider)->now(); }

// Order matters: the generation bump and the stopped timer come before polling restarts, so
// nothing from the old client can publish after the new status.
void SystemMonitor::reset() {
    m_client = m_container.read(mikrotik::mikrotikClientProvider);
    // Every poll and timer callback captured the old value, so after this bump they return early
    // or discard their results.
    ++m_generation;
    m_ticks = 0;
    // A poll still awaiting the old client would otherwise keep m_busy set and block the first
    // poll of the new one.
    m_busy = false;
    stopTimer();

    // The lifecycle is looked up only once; later resets skip this block, so the hidden and shown
    // signals are never connected twice.
    if (!m_lifecycle) {
        m_lifecycle = m_container.read(windowLifecycleProvider);
        if (m_lifecycle) {
            m_paused = !m_lifecycle->isShown();
            connect(m_lifecycle.get(), &WindowLifecycle::hidden, this, &SystemMonitor::pause);
            connect(m_lifecycle.get(), &WindowLifecycle::shown, this, &SystemMonitor::resume);
        }
    }

    if (!m_paused) {
        startPolling();
    }

    SystemStatus status;
    // settingsLoading and its message are set only here; every other field starts from its
    // default, so connected is false until the first good poll.
    status.settingsLoading = mikrotik::isClientLoading(m_client);
    if (status.settingsLoading) {
        status.lastError = mikrotik::PendingConfigClient::loadingText;
    }
    status.displayName = m_client ? m_client->displayName() : QString();
    status.isDemo = m_client && m_client->isDemo();
    // History carries over only when the display name is unchanged: switching to another router
    // starts an empty chart, while reconnecting to the same name keeps its samples.
    if (m_status.displayName == status.displayName) {
        status.history = m_status.history;
    }
    publish(std::move(status));
}

// Each timer tick polls the client and generation captured here, so a later reset, which calls
// startPolling again, gets a new timer bound to the new client.
void SystemMonitor::startPolling() {
    stopTimer();
    m_timer = m_container.read(appClockProvider)->createTimer();
    const std::shared_ptr<mikrotik::MikroTikClient> client = m_client;
    const quint64 generation = m_generation;
    connect(m_timer.get(), &ClockTimer::timeout, this, [this, client, generation] {
        spawn(poll(client, generation, false), u"router status poll"_s);
    });
    m_timer->start(pollInterval);
    // The queued call polls once as soon as the event loop runs, instead of waiting a full
    // pollInterval for the first tick.
    QMetaObject::invokeMethod(
        this, [this, client, generation] { spawn(poll(client, generation, false), u"router status poll"_s); },
        Qt::QueuedConnection);
}

void SystemMonitor::stopTimer() {
    if (m_timer) {
        m_timer->stop();
        m_timer.reset();
    }
}

void SystemMonitor::pause() {
    m_paused = true;
    stopTimer();
}

// The guard keeps a shown signal arriving while polling is already running from creating a second
// timer and an extra immediate poll.
void SystemMonitor::resume() {
    if (!m_paused) {
        return;
    }
    m_paused = false;
    startPolling();
}

void SystemMonitor::publish(SystemStatus status) {
    m_status = std::move(status);
    if (m_publishing) {
        m_container.setState(systemMonitorProvider, m_status);
    }
}

// forced is true: the busy check is bypassed, users and identity are always read, and a failure is
// published at once instead of waiting for the third one.
QCoro::Task<> SystemMonitor::refresh() {
    const std::shared_ptr<mikrotik::MikroTikClient> client = m_client;
    co_await poll(client, m_generation, true);
}

QCoro::Task<> SystemMonitor::poll(std::shared_ptr<mikrotik::MikroTikClient> client, quint64 generation,
                                  bool forced) {
    // A poll for an older generation, with no client, or while another poll is running is dropped;
    // a forced poll may overlap a running one.
    if (generation != m_generation || !client || (m_busy && !forced)) {
        co_return;
    }
    m_busy = true;
    // The monitor may be destroyed while a call to the router is awaited; every resumption checks
    // self before touching members.
    QPointer<SystemMonitor> self(this);

    std::optional<mikrotik::RouterResource> resource;
    std::exception_ptr failure;
    // The exception is stored and handled after the try block, since a coroutine cannot co_await
    // inside a catch handler.
    try {
        resource = co_await client->getSystemResource();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        failed(client, generation, forced, failure);
        co_return;
    }

    std::optional<int> count;
    // m_ticks restarts at 0 on reset, so the first poll reads users; after that every third good
    // poll does, 36 s apart at the 12 s interval. A failed read leaves count empty, and the
    // earlier user count and activeKnown are kept.
    if (forced || !m_status.activeKnown || m_ticks % 3 == 0) {
        try {
            const QList<mikrotik::ActiveHotspotUser> active = co_await client->getActiveUsers();
            count = int(active.size());
        } catch (...) {
        }
        if (!self) {
            co_return;
        }
    }
    std::optional<QString> identity;
    // An empty identity is retried on every poll; once known it is refreshed every twelfth good
    // poll, which is 144 s apart.
    if (forced || m_status.identity.isEmpty() || m_ticks % 12 == 0) {
        try {
            identity = co_await client->getSystemIdentity();
        } catch (...) {
        }
        if (!self) {
            co_return;
        }
    }
    // Only complete polls advance the tick counter, and one good poll clears the failure streak
    // used by failed.
    ++m_ticks;
    m_failures = 0;
    // A reset during the awaits above means these readings belong to the old client; the new
    // status and m_busy, which reset already set, are left alone.
    if (generation != m_generation) {
        co_return;
    }

    // Worked example: with 60 samples stored, the 61st is appended and the oldest removed, so the
    // chart covers the last 60 good polls, about 12 minutes at 12 s.
    QList<SystemSample> history = m_status.history;
    history.append(SystemSample{resource->cpuLoad, resource->memoryUsage()});
    while (history.size() > SystemStatus::maxHistory) {
        history.removeFirst();
    }
    SystemStatusChange change;
    change.resource = resource;
    // A good poll wipes any error message left by earlier failures.
    change.clearError = true;
    change.history = std::move(history);
    if (count) {
        change.activeUsers = *count;
        change.activeKnown = true;
    }
    // A nullopt identity leaves the identity already in the status unchanged.
    change.identity = identity;
    change.mode = mikrotik::connectionModeLabel(client);
    publish(m_status.copyWith(client->displayName(), true, client->isDemo(), now(), std::move(change)));

    // Upkeep runs before m_busy is cleared; runUpkeep only spawns its jobs and does not await
    // them.
    runUpkeep(client);
    if (generation == m_generation) {
        m_busy = false;
    }
}

// A connected, unforced poll that fails is hidden until the third failure in a row: failures one
// and two keep the last good status, and the third publishes connected = false with the message. A
// forced poll, or one while already disconnected, publishes at once. The change sets only
// lastError, so resource and history stay as they were.
void SystemMonitor::failed(const std::shared_ptr<mikrotik::MikroTikClient> &client, quint64 generation,
                           bool forced, std::exception_ptr error) {
    if (generation != m_generation) {
        return;
    }
    ++m_failures;
    if (!(m_failures < 3 && m_status.connected && !forced)) {
        SystemStatusChange change;
        change.lastError = failureText(error);
        publish(m_status.copyWith(client->displayName(), false, client->isDemo(), now(), std::move(change)));
    }
    m_busy = false;
}

// The due lambda is true when a job has never run or when at least upkeepInterval, 60000 ms, has
// passed since it last started.
void SystemMonitor::runUpkeep(const std::shared_ptr<mikrotik::MikroTikClient> &client) {
    if (!isRealRouter(client)) {
        return;
    }
    const RouterUpkeep upkeep = m_container.read(routerUpkeepProvider);
    const QDateTime at = now();
    const auto due = [&at](const std::optional<QDateTime> &last) {
        return !last || last->msecsTo(at) >= std::chrono::milliseconds(upkeepInterval).count();
    };
    // The drain timestamp is set before spawning, so a slow drain is not started again at the next
    // poll; the drain has no running flag, so a drain lasting more than a minute can overlap the
    // next one.
    if (upkeep.countPendingRemovals && upkeep.drainRemovals && due(m_lastDrain)) {
        m_lastDrain = at;
        spawn(drainRemovals(upkeep), u"pending router removals"_s);
    }
    // The vault sync is also gated by m_syncRunning, so a sync lasting longer than upkeepInterval
    // is never started a second time while it runs.
    if (upkeep.syncWithVault && !m_syncRunning && due(m_lastSync)) {
        m_lastSync = at;
        m_syncRunning = true;
        spawn(syncVault(upkeep), u"auto vault sync"_s);
    }
}

// Counting first means an empty queue costs one query and never calls the drain. Removed users
// bump the vault version even when the drain then reports an error, and that error is rethrown
// only so the catch logs it; nothing reaches the caller.
QCoro::Task<> SystemMonitor::drainRemovals(RouterUpkeep upkeep) {
    QPointer<SystemMonitor> self(this);
    try {
        const qint64 pending = co_await upkeep.countPendingRemovals();
        if (pending <= 0) {
            co_return;
        }
        const RemovalDrainOutcome outcome = co_await upkeep.drainRemovals();
        if (outcome.removed > 0 && self) {
            cards::bumpVaultVersion(m_container);
        }
        if (outcome.error) {
            std::rethrow_exception(outcome.error);
        }
    } catch (...) {
        qWarning().noquote() << u"pending router removals: "_s + describeException(std::current_exception());
    }
}

QCoro::Task<> SystemMonitor::syncVault(RouterUpkeep upkeep) {
    QPointer<SystemMonitor> self(this);
    try {
        const VaultSyncCounts counts = co_await upkeep.syncWithVault();
        // self is checked before the bump because m_container is a member of this monitor.
        if (counts.changedVault() && self) {
            cards::bumpVaultVersion(m_container);
        }
    } catch (...) {
        qWarning().noquote() << u"auto vault sync: "_s + describeException(std::current_exception());
    }
    // m_syncRunning is cleared whether the job succeeded or threw, as long as the monitor still
    // exists.
    if (self) {
        m_syncRunning = false;
    }
}

std::shared_ptr<SystemMonitor> buildSystemMonitorService(state::Ref &ref) {
    return std::make_shared<SystemMonitor>(ref.container());
}

// Reading the status first builds the monitor through systemMonitorServiceProvider, and its
// initial reset supplies the value returned here.
SystemStatus buildSystemStatus(state::Ref &ref) { return ref.read(systemMonitorServiceProvider)->status(); }

} // namespace tavix::router_status
