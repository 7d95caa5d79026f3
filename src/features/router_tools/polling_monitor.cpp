/*
 * Gives both monitors a shared lifecycle. start() builds a timer on the application clock that
 * spawns a tick each period, and schedules opening, which runs open() and then a first tick. tick
 * skips overlapping polls and rereads the feature switch every time. A shared alive flag, cleared
 * in the destructor, tells suspended coroutines the monitor is gone.
 */
#include "features/router_tools/polling_monitor.h"

#include "core/utils/app_clock.h"
#include "core/utils/tasks.h"
#include "features/router_tools/feature_switch.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace tavix::router_tools {

PollingMonitor::PollingMonitor(state::ProviderContainer *container, QString feature,
                               std::chrono::milliseconds period, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_feature(std::move(feature))
    , m_period(period) {}

PollingMonitor::~PollingMonitor() {
    *m_alive = false;
}

bool PollingMonitor::enabled() const {
    return FeatureSwitch::isOn(m_container, m_feature);
}

std::shared_ptr<mikrotik::MikroTikClient> PollingMonitor::client() const {
    return m_container ? m_container->read(mikrotik::mikrotikClientProvider) : nullptr;
}

bool PollingMonitor::demo() const {
    const auto current = client();
    return current && current->isDemo();
}

QString PollingMonitor::displayName() const {
    const auto current = client();
    return current ? current->displayName() : QString();
}

bool PollingMonitor::timerActive() const {
    return m_timer && m_timer->isActive();
}

// Repeated calls do nothing, and without a container no timer is built.
void PollingMonitor::start() {
    if (m_started || !m_container) {
        return;
    }
    m_started = true;
    m_timer = m_container->read(appClockProvider)->createTimer();
    connect(m_timer.get(), &ClockTimer::timeout, this, [this] { spawn(tick(), u"monitor: poll"_s); });
    m_timer->start(m_period);
    QTimer::singleShot(0, this, [this] { spawn(opening(), u"monitor: open"_s); });
}

QCoro::Task<> PollingMonitor::opening() {
    const std::shared_ptr<bool> alive = m_alive;
    co_await open();
    if (*alive) {
        co_await tick();
    }
}

void PollingMonitor::pollNow() {
    spawn(tick(), u"monitor: poll"_s);
}

QCoro::Task<> PollingMonitor::tick() {
    const std::shared_ptr<bool> alive = m_alive;
    // A tick during a running poll or with the switch off is dropped, not queued.
    if (m_busy || !enabled()) {
        co_return;
    }
    m_busy = true;
    Q_EMIT changed();
    co_await poll();
    // busy is reset only if the monitor survived the poll.
    if (*alive) {
        m_busy = false;
        Q_EMIT changed();
    }
}

} // namespace tavix::router_tools
