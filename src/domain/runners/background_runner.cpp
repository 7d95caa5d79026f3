/*
 * Implements BackgroundRunner: the constructor wires the container's end, the account providers,
 * the window lifecycle and the first timer. Timers, trigger() and a return from hiding all go
 * through turn(), which checks stop, guest, hidden, running and eligibility before spawning run().
 * A generation counter, bumped by deactivate and when the account stops being active, makes
 * RunnerTurn::container return null for a turn still going. afterConnect runners listen to the
 * published router status and arm a single-shot timer after a new poll of an eligible router; run
 * then skips routers already finished.
 */
#include "domain/runners/background_runner.h"

#include "core/cloud/account.h"
#include "core/routers/active_router.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "core/utils/tasks.h"
#include "core/utils/window_lifecycle.h"
#include "domain/router_status/system_monitor.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace tavix::runners {

namespace {
// Process-wide and shared by every runner: once any afterFirstFrame timer has fired, runners of
// that kind built later start no timer.
bool firstFrameRan = false;

// A status allows router work only when it is connected, is not the demo client and is not waiting
// for the router settings.
bool eligible(const router_status::SystemStatus &status) {
    return status.connected && !status.isDemo && !status.settingsLoading;
}
} // namespace

RunnerTurn::RunnerTurn(BackgroundRunner *runner, quint64 generation, QString routerId)
    : m_runner(runner)
    , m_generation(generation)
    , m_routerId(std::move(routerId)) {}

// Null when the runner is destroyed, has stopped, or its generation has moved on since this turn
// started.
state::ProviderContainer *RunnerTurn::container() const {
    return m_runner && m_runner->current(m_generation) ? m_runner->m_container.data() : nullptr;
}

BackgroundRunner::BackgroundRunner(RunnerSchedule schedule, RunnerJob job, state::ProviderContainer &container,
                                   QObject *parent)
    : QObject(parent)
    , m_schedule(std::move(schedule))
    , m_job(std::move(job))
    , m_container(&container)
    , m_clock(container.read(appClockProvider)) {
    connect(&container, &state::ProviderContainer::aboutToEnd, this, &BackgroundRunner::stop);
    // Both account providers run recomputeActivity again, so becoming or leaving a guest takes
    // effect without a restart.
    if (m_schedule.skipsGuest) {
        auto again = [this] { recomputeActivity(); };
        m_accountSubscriptions.push_back(container.listen(cloud::isGuestProvider, again));
        m_accountSubscriptions.push_back(container.listen(cloud::myProfileProvider, again));
    }
    if (m_schedule.pausesWhileHidden) {
        m_window = container.read(windowLifecycleProvider);
        if (m_window) {
            connect(m_window.get(), &WindowLifecycle::hidden, this, [this] { setHidden(true); });
            connect(m_window.get(), &WindowLifecycle::shown, this, [this] { setHidden(false); });
            m_paused = !m_window->isShown();
        }
    }
    using Kind = RunnerSchedule::Kind;
    // periodic and afterFirstFrame runners start their first delay here; afterConnect runners wait
    // for activate, and onEvent and watchOnly runners get no timer.
    if (m_schedule.kind == Kind::periodic || (m_schedule.kind == Kind::afterFirstFrame && !firstFrameRan)) {
        startTimer(m_schedule.firstDelay);
    }
    // m_active starts false, so a non-guest account flips it on this first call, and an
    // afterConnect runner then queues activate.
    recomputeActivity();
}

BackgroundRunner::~BackgroundRunner() { stop(); }

bool BackgroundRunner::scheduled() const { return m_timer && m_timer->isActive(); }

bool BackgroundRunner::firstFrameRunDone() { return firstFrameRan; }

void BackgroundRunner::recomputeActivity() {
    if (m_stopped || !m_container) {
        return;
    }
    bool active = true;
    if (m_schedule.skipsGuest) {
        const std::optional<cloud::AccountProfile> &profile = m_container->read(cloud::myProfileProvider);
        // The account counts as a guest if either the guest flag or the loaded profile says so;
        // runners that do not skip guests are always active.
        active = !m_container->read(cloud::isGuestProvider) && !(profile && profile->guest);
    }
    // Only a real change of activity goes on, so repeated notifications do not resubscribe or bump
    // the generation.
    if (active == m_active) {
        return;
    }
    m_active = active;
    // Other kinds keep their timer while inactive; turn() refuses while m_active is false, and the
    // generation bump makes a running turn see stopped().
    if (m_schedule.kind != RunnerSchedule::Kind::afterConnect) {
        if (!active) {
            ++m_generation; // a turn still going stops at its next step
        }
        return;
    }
    // A router is followed from after the current frame, unless the account changed again.
    QMetaObject::invokeMethod(
        this,
        [this, active] {
            // The account may have flipped again before this queued call ran; only the latest
            // state is applied, and nothing happens after stop.
            if (m_active != active || m_stopped) {
                return;
            }
            active ? activate() : deactivate();
        },
        Qt::QueuedConnection);
}

// deactivate runs first, dropping any old subscription and pending timer; if the current status is
// already eligible, the delay is armed without waiting for the next publish.
void BackgroundRunner::activate() {
    deactivate();
    if (!m_container) {
        return;
    }
    m_statusSubscription = m_container->listen(router_status::systemMonitorProvider, [this] { statusChanged(); });
    m_lastStatus = m_container->read(router_status::systemMonitorProvider);
    if (eligible(*m_lastStatus)) {
        armAfterConnect();
    }
}

// The timer is stopped but kept, so startTimer can reuse it; the status subscription and the last
// seen status are dropped.
void BackgroundRunner::deactivate() {
    ++m_generation;
    if (m_timer) {
        m_timer->stop();
    }
    m_statusSubscription.cancel();
    m_lastStatus.reset();
}

// Idempotent; afterwards startTimer and turn refuse, and the timer object is destroyed.
void BackgroundRunner::stop() {
    if (m_stopped) {
        return;
    }
    deactivate();
    m_stopped = true;
    m_accountSubscriptions.clear();
    m_timer.reset();
}

// One single-shot timer is created lazily and reused; a periodic runner keeps it going by
// re-arming it in timerFired.
void BackgroundRunner::startTimer(std::chrono::milliseconds delay) {
    if (m_stopped) {
        return;
    }
    if (!m_timer) {
        m_timer = m_clock->createTimer();
        m_timer->setSingleShot(true);
        connect(m_timer.get(), &ClockTimer::timeout, this, &BackgroundRunner::timerFired);
    }
    m_timer->start(delay);
}

void BackgroundRunner::timerFired() {
    using Kind = RunnerSchedule::Kind;
    // A periodic runner is re-armed before its turn starts, so the next period counts from this
    // firing, whatever the job takes.
    if (m_schedule.kind == Kind::periodic) {
        startTimer(m_schedule.period);
    } else if (m_schedule.kind == Kind::afterFirstFrame) {
        firstFrameRan = true;
    }
    turn();
}

void BackgroundRunner::statusChanged() {
    if (!m_container || m_stopped) {
        return;
    }
    const router_status::SystemStatus status = m_container->read(router_status::systemMonitorProvider);
    // The status just read becomes the remembered one even when it is not eligible, so a
    // disconnect is seen when the next status is compared.
    const std::optional<router_status::SystemStatus> previous = std::exchange(m_lastStatus, status);
    if (!eligible(status)) {
        return;
    }
    // The poller stamps every poll; only a new poll (or a new connection) arms the delay.
    if (previous && previous->connected && previous->updatedAt == status.updatedAt) {
        return;
    }
    armAfterConnect();
}

void BackgroundRunner::armAfterConnect() {
    // A timer already waiting is not restarted, so a stream of polls does not keep pushing the
    // turn back.
    if (!m_active || scheduled()) {
        return;
    }
    startTimer(m_schedule.firstDelay);
}

void BackgroundRunner::setHidden(bool hidden) {
    m_paused = hidden;
    // Any number of turns missed while hidden collapse into one turn when the window is shown
    // again.
    if (!hidden && std::exchange(m_missedWhileHidden, false)) {
        turn();
    }
}

void BackgroundRunner::trigger() { turn(); }

// Checks run in order: stopped or watchOnly, guest, hidden (which records a missed turn), already
// running, and for afterConnect runners the router still being eligible, since the status may have
// changed during the delay.
void BackgroundRunner::turn() {
    if (m_stopped || !m_container || m_schedule.kind == RunnerSchedule::Kind::watchOnly) {
        return;
    }
    if (m_schedule.skipsGuest && !m_active) {
        return;
    }
    if (m_paused) {
        m_missedWhileHidden = true;
        return;
    }
    // A turn requested while one runs is dropped, not queued.
    if (m_running) {
        return; // the turn still going is this one's
    }
    if (m_schedule.kind == RunnerSchedule::Kind::afterConnect &&
        !eligible(m_container->read(router_status::systemMonitorProvider))) {
        return;
    }
    // Turns are counted and turned is emitted even for an empty job.
    ++m_turns;
    Q_EMIT turned();
    if (m_job) {
        spawn(run(m_generation), m_schedule.name);
    }
}

QCoro::Task<> BackgroundRunner::run(quint64 generation) {
    QPointer<BackgroundRunner> self(this);
    // m_running is set before the first await, so a second turn cannot start while the router id
    // is awaited.
    m_running = true;
    try {
        QString routerId;
        bool skip = false;
        if (m_schedule.kind == RunnerSchedule::Kind::afterConnect) {
            QPointer<state::ProviderContainer> container = m_container;
            if (!container) {
                co_return;
            }
            routerId = co_await container->future(routers::activeRouterIdProvider);
            // The turn is skipped if the runner went away, its generation moved on during the
            // await, or a turn has already finished for this router.
            skip = !self || !current(generation) || m_finishedRouters.contains(routerId);
        }
        if (!skip) {
            // The job is kept in this frame: a lambda's captures live as long as its turn.
            const RunnerJob job = m_job;
            const bool finishedTurn = co_await job(RunnerTurn(this, generation, routerId));
            // Only a job that returns true counts as finished; an afterConnect runner records the
            // router, and every later turn for it is skipped.
            if (self && finishedTurn) {
                if (m_schedule.kind == RunnerSchedule::Kind::afterConnect) {
                    m_finishedRouters.insert(routerId);
                }
                Q_EMIT finished(routerId);
            }
        }
    } catch (...) {
        // Any exception from the wait or the job is only logged under the schedule name; m_running
        // is still cleared below.
        qWarning().noquote() << m_schedule.name + u": "_s + describeException(std::current_exception());
    }
    if (self) {
        m_running = false;
    }
}

} // namespace tavix::runners
