#include "app/gates/runner_chain.h"

#include "core/cloud/account.h"
#include "core/state/view_container.h"
#include "features/router_scripts/screen/auto_install_runner.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tavix::gates {

namespace {
int chainsBuilt = 0;
int chainsAlive = 0;
bool firstFrameRan = false;
} // namespace

const std::vector<RunnerSchedule> &rootRunnerSchedules() {
    using Kind = RunnerSchedule::Kind;
    static const std::vector<RunnerSchedule> schedules = {
        {u"PushRunner"_s, Kind::watchOnly, 0ms, 0ms},
        {u"AutoBackupRunner"_s, Kind::afterFirstFrame, 0ms, 0ms},
        {u"RouterAutoBackupRunner"_s, Kind::periodic, 30s, 10800s},
        {u"UsageSamplerRunner"_s, Kind::periodic, 30s, 300s},
        {u"AlertsRunner"_s, Kind::periodic, 20s, 180s},
        {u"AdminAlertsRunner"_s, Kind::onEvent, 0ms, 0ms},
        {u"DeliveryAutoUploadRunner"_s, Kind::periodic, 25s, 300s},
        {u"RouterHealthRunner"_s, Kind::afterConnect, 2s, 0ms},
        {u"AutoInstallRunner"_s, Kind::afterConnect, 4s, 0ms},
    };
    return schedules;
}

BackgroundRunner::BackgroundRunner(RunnerSchedule schedule, state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_schedule(std::move(schedule))
    , m_container(&container)
    , m_clock(container.read(appClockProvider)) {
    start();
}

BackgroundRunner::~BackgroundRunner() = default;

bool BackgroundRunner::scheduled() const { return m_timer && m_timer->isActive(); }

bool BackgroundRunner::firstFrameRunDone() {
    return firstFrameRan;
}

void BackgroundRunner::start() {
    using Kind = RunnerSchedule::Kind;
    if (m_schedule.kind != Kind::periodic && m_schedule.kind != Kind::afterFirstFrame) {
        // Woken by their own events (a switch, a new account, a router that connects), which
        // their features deliver.
        return;
    }
    if (m_schedule.kind == Kind::afterFirstFrame && firstFrameRan) {
        return; // once per process, not once per chain
    }
    m_timer = m_clock->createTimer();
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &ClockTimer::timeout, this, &BackgroundRunner::turn);
    m_timer->start(m_schedule.firstDelay);
}

void BackgroundRunner::turn() {
    if (m_schedule.kind == RunnerSchedule::Kind::periodic) {
        m_timer->start(m_schedule.period);
    } else {
        firstFrameRan = true;
    }
    if (!m_container || m_container->read(cloud::isGuestProvider)) {
        return;
    }
    ++m_turns;
    Q_EMIT turned();
}

RunnerChain::RunnerChain(QObject *parent)
    : QObject(parent) {}

RunnerChain::RunnerChain(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    build(&container);
}

RunnerChain::~RunnerChain() {
    if (m_built) {
        --chainsAlive;
    }
}

void RunnerChain::componentComplete() { build(state::viewContainer()); }

void RunnerChain::build(state::ProviderContainer *container) {
    if (m_built || !container) {
        return;
    }
    m_built = true;
    ++chainsBuilt;
    ++chainsAlive;
    for (const RunnerSchedule &schedule : rootRunnerSchedules()) {
        m_runners.push_back(std::make_unique<BackgroundRunner>(schedule, *container));
    }
    m_autoInstall = std::make_unique<router_scripts::AutoInstallRunner>(*container);
}

int RunnerChain::builtCount() { return chainsBuilt; }
int RunnerChain::aliveCount() { return chainsAlive; }

} // namespace tavix::gates
