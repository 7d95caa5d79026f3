#include "features/router_scripts/screen/auto_install_runner.h"

#include "core/cloud/account.h"
#include "core/routers/active_router.h"
#include "core/settings/app_preferences.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "core/utils/tasks.h"
#include "features/dashboard/system_monitor.h"
#include "features/router_scripts/router_scripts_service.h"
#include "infrastructure/mikrotik/client/client_providers.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace tavix::router_scripts {

AutoInstallRunner::AutoInstallRunner(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container) {
    auto again = [this] { recomputeActivity(); };
    m_accountSubscriptions.push_back(container.listen(cloud::authUidProvider, again));
    m_accountSubscriptions.push_back(container.listen(cloud::myProfileProvider, again));
    m_accountSubscriptions.push_back(container.listen(cloud::isGuestProvider, again));
    recomputeActivity();
}

AutoInstallRunner::~AutoInstallRunner() { stop(); }

bool AutoInstallRunner::isArmed() const { return m_delay && m_delay->isActive(); }

bool AutoInstallRunner::eligible(const dashboard::SystemStatus &status) {
    return status.connected && !status.isDemo && !status.settingsLoading;
}

void AutoInstallRunner::recomputeActivity() {
    if (!m_container) {
        return;
    }
    const auto &uid = m_container->read(cloud::authUidProvider);
    const std::optional<cloud::AccountProfile> &profile = m_container->read(cloud::myProfileProvider);
    const bool active = uid.value() && uid.value()->has_value() && profile && !profile->guest &&
                        !m_container->read(cloud::isGuestProvider);
    if (active == m_active) {
        return;
    }
    m_active = active;
    // After the current frame, unless it changed again meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, active] {
            if (m_active != active) {
                return;
            }
            if (active) {
                start();
            } else {
                stop();
            }
        },
        Qt::QueuedConnection);
}

void AutoInstallRunner::start() {
    stop();
    if (!m_container) {
        return;
    }
    ++m_generation;
    m_running = true;
    m_statusSubscription = m_container->listen(dashboard::systemMonitorProvider, [this] { statusChanged(); });
    const dashboard::SystemStatus &status = m_container->read(dashboard::systemMonitorProvider);
    m_lastStatus = status;
    if (eligible(status)) {
        arm();
    }
}

void AutoInstallRunner::stop() {
    ++m_generation;
    m_running = false;
    if (m_delay) {
        m_delay->stop();
    }
    m_statusSubscription.cancel();
    m_lastStatus.reset();
}

void AutoInstallRunner::statusChanged() {
    if (!m_container || !m_running) {
        return;
    }
    const dashboard::SystemStatus status = m_container->read(dashboard::systemMonitorProvider);
    const std::optional<dashboard::SystemStatus> previous = std::exchange(m_lastStatus, status);
    if (!eligible(status)) {
        return;
    }
    // The poller stamps every poll; only a new poll (or a new connection) arms the delay.
    if (previous && previous->connected && previous->updatedAt == status.updatedAt) {
        return;
    }
    arm();
}

void AutoInstallRunner::arm() {
    if (!m_running || isArmed() || !m_container) {
        return;
    }
    if (!m_delay) {
        m_delay = m_container->read(appClockProvider)->createTimer();
        m_delay->setSingleShot(true);
        connect(m_delay.get(), &ClockTimer::timeout, this,
                [this] { spawn(install(m_generation), u"auto install runner"_s); });
    }
    m_delay->start(delay);
}

QCoro::Task<> AutoInstallRunner::install(quint64 generation) {
    if (m_busy || !current(generation) || !m_container) {
        co_return;
    }
    QPointer<AutoInstallRunner> self(this);
    m_busy = true;
    try {
        co_await installSteps(generation);
    } catch (...) {
        qWarning().noquote() << u"auto install runner: "_s + describeException(std::current_exception());
    }
    if (self) {
        m_busy = false;
    }
}

QCoro::Task<> AutoInstallRunner::installSteps(quint64 generation) {
    QPointer<AutoInstallRunner> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    auto goneOrStale = [&] { return !self || !container || !current(generation); };
    const std::shared_ptr<mikrotik::MikroTikClient> client = container->read(mikrotik::mikrotikClientProvider);
    if (client->isDemo() || !eligible(container->read(dashboard::systemMonitorProvider))) {
        co_return;
    }
    const QString routerId = co_await container->future(routers::activeRouterIdProvider);
    if (goneOrStale() || m_installedRouters.contains(routerId)) {
        co_return;
    }
    // The router is not marked while the preference is off: switching it on installs it at the
    // next poll.
    const std::shared_ptr<settings::AppPreferences> preferences = container->read(settings::appPreferencesProvider);
    const bool wanted = co_await preferences->autoInstallRouterScripts();
    if (!self || !container || !wanted) {
        co_return;
    }
    try {
        co_await client->ensureNtp();
    } catch (...) {
        qWarning().noquote() << u"auto install runner (clock/ntp): "_s + describeException(std::current_exception());
    }
    if (goneOrStale()) {
        co_return;
    }
    const std::shared_ptr<RouterScriptsService> service = container->read(routerScriptsServiceProvider);
    co_await service->installAllItems();
    if (goneOrStale()) {
        co_return;
    }
    co_await service->installReadyProfiles();
    if (self) {
        m_installedRouters.insert(routerId);
        Q_EMIT installed(routerId);
    }
}

} // namespace tavix::router_scripts
