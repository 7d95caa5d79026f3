#include "features/router_health/router_health_runner.h"

#include "core/cloud/account.h"
#include "core/cloud/signed_in_member.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "core/utils/tasks.h"
#include "domain/router_status/system_monitor.h"
#include "features/router_health/router_health_controller.h"
#include "features/router_scripts/device_mode_confirm_controller.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "ui/kit/snack.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace tavix::router_health {

runners::RunnerSchedule RouterHealthRunner::defaultSchedule() {
    return {name, runners::RunnerSchedule::Kind::afterConnect, delay, std::chrono::milliseconds(0)};
}

RouterHealthRunner::RouterHealthRunner(state::ProviderContainer &container, QQuickItem *host, QObject *parent)
    : BackgroundRunner(
          defaultSchedule(),
          [host = QPointer<QQuickItem>(host)](runners::RunnerTurn turn) { return routerHealthTurn(turn, host); },
          container, parent)
    , m_container(&container) {
    auto again = [this] { recomputeEnabled(); };
    m_subscriptions.push_back(container.listen(cloud::appConfigProvider, again));
    m_subscriptions.push_back(container.listen(cloud::authUidProvider, again));
    m_subscriptions.push_back(container.listen(cloud::myProfileProvider, again));
    m_subscriptions.push_back(container.listen(cloud::isGuestProvider, again));
    m_enabled = enabledIn(container);
}

RouterHealthRunner::~RouterHealthRunner() = default;

bool RouterHealthRunner::isArmed() const {
    return scheduled() || (m_enableTimer && m_enableTimer->isActive());
}

bool RouterHealthRunner::enabledIn(state::ProviderContainer &container) {
    const cloud::AppConfig &config = container.read(cloud::appConfigProvider);
    return config.loaded && config.feature(u"router_health_check"_s) && cloud::signedInMember(container);
}

void RouterHealthRunner::recomputeEnabled() {
    if (!m_container) {
        return;
    }
    const bool enabled = enabledIn(*m_container);
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    // After the current frame, unless it changed back meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, enabled] {
            if (m_enabled != enabled || !m_container) {
                return;
            }
            if (!enabled) {
                if (m_enableTimer) {
                    m_enableTimer->stop();
                }
                return;
            }
            // A router already connected is checked after the delay, as after a poll.
            const router_status::SystemStatus status = m_container->read(router_status::systemMonitorProvider);
            if (!status.connected || status.isDemo || status.settingsLoading || isArmed()) {
                return;
            }
            if (!m_enableTimer) {
                m_enableTimer = m_container->read(appClockProvider)->createTimer();
                m_enableTimer->setSingleShot(true);
                connect(m_enableTimer.get(), &ClockTimer::timeout, this, [this] {
                    if (m_enabled) {
                        trigger();
                    }
                });
            }
            m_enableTimer->start(delay);
        },
        Qt::QueuedConnection);
}

QCoro::Task<bool> routerHealthTurn(runners::RunnerTurn turn, QPointer<QQuickItem> host) {
    state::ProviderContainer *container = turn.container();
    if (!container || !RouterHealthRunner::enabledIn(*container)) {
        co_return false;
    }
    if (container->read(mikrotik::mikrotikClientProvider)->isDemo()) {
        co_return false;
    }
    const std::shared_ptr<RouterHealthController> health = container->read(routerHealthProvider);
    std::optional<RouterHealthReport> report;
    std::exception_ptr failure;
    try {
        report = co_await health->runCheck();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qWarning().noquote() << u"router health runner: "_s + describeException(failure);
        co_return false;
    }
    // Work of a runner that stopped, or whose switch went off meanwhile, is dropped.
    if (!report || turn.stopped() || !RouterHealthRunner::enabledIn(*turn.container())) {
        co_return false;
    }
    if (host) {
        showRouterHealthResult(host, *report, *health);
    }
    co_return true;
}

QString fixedSnackText(const RouterHealthReport &report) {
    QStringList details;
    for (const HealthItem &item : report.fixed()) {
        details << item.detail;
    }
    return details.isEmpty() ? QString() : u"فحص الراوتر: "_s + details.join(u" • "_s);
}

void showRouterHealthResult(QQuickItem *over, const RouterHealthReport &report, RouterHealthController &health) {
    const QString fixed = fixedSnackText(report);
    ui_kit::AppSnack &snack = ui_kit::AppSnack::instance();
    if (!fixed.isEmpty() && snack.hostPresent()) {
        snack.show(fixed, ui_kit::SnackKind::Success, 6000);
    }
    if (report.pendingDeviceMode && over) {
        spawn(router_scripts::DeviceModeConfirmController::show(over, health.confirmation()),
              u"router health: confirmation dialog"_s);
    }
}

} // namespace tavix::router_health
