#pragma once

// The one shape of the application's background runners. A runner is told when to work by its
// schedule (once after the first frame, every period after a first delay, a delay after a real
// router connects, or on events its owner delivers), runs its job on the application clock,
// never starts a turn while one is still going, skips a guest account and pauses while the
// window is hidden where its schedule says so, and stops for good when it is destroyed or its
// provider container ends.

#include "core/state/provider_container.h"
#include "domain/router_status/system_status.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavix {
class AppClock;
class ClockTimer;
class WindowLifecycle;
} // namespace tavix

namespace tavix::runners {

struct RunnerSchedule {
    enum class Kind {
        watchOnly,       // watches a switch and starts no work of its own
        afterFirstFrame, // once per process, after the first frame
        periodic,        // after a first delay, then every period
        onEvent,         // on events of its own, delivered through trigger()
        afterConnect,    // a delay after a real router connects, until a turn finishes for it
    };
    QString name;
    Kind kind = Kind::watchOnly;
    std::chrono::milliseconds firstDelay{0};
    std::chrono::milliseconds period{0};
    bool skipsGuest = true;
    bool pausesWhileHidden = false;
};

class BackgroundRunner;

// What one turn's work sees.
class RunnerTurn {
public:
    // The container while the turn is current; null once the runner has stopped (destroyed, or
    // its container ending). A job checks it again after each wait.
    state::ProviderContainer *container() const;
    bool stopped() const { return container() == nullptr; }
    // For a runner that follows router connections: the router that connected.
    const QString &routerId() const { return m_routerId; }

private:
    friend class BackgroundRunner;
    RunnerTurn(BackgroundRunner *runner, quint64 generation, QString routerId);
    QPointer<BackgroundRunner> m_runner;
    quint64 m_generation = 0;
    QString m_routerId;
};

// One turn's work. It returns whether it finished: a runner that follows router connections
// tries a router again after that router's next poll until a turn finishes for it; the other
// kinds ignore the answer. A job that throws has its error written to the console.
using RunnerJob = std::function<QCoro::Task<bool>(RunnerTurn)>;

class BackgroundRunner : public QObject {
    Q_OBJECT
public:
    // An empty job keeps the schedule and counts its turns, and does nothing on them.
    BackgroundRunner(RunnerSchedule schedule, RunnerJob job, state::ProviderContainer &container,
                     QObject *parent = nullptr);
    ~BackgroundRunner() override;

    const RunnerSchedule &schedule() const { return m_schedule; }
    bool hasJob() const { return bool(m_job); }
    // Turns started so far (those skipped for a guest, while hidden or while one ran are not).
    int turns() const { return m_turns; }
    // A timer of the schedule is waiting.
    bool scheduled() const;
    // The account lets it work.
    bool isActive() const { return m_active; }
    bool isRunning() const { return m_running; }
    bool isPaused() const { return m_paused; }
    // Routers a turn has finished for (a runner that follows router connections).
    const QSet<QString> &finishedRouters() const { return m_finishedRouters; }
    // Whether the run after the first frame has happened in this process (it happens once).
    static bool firstFrameRunDone();

    // Starts a turn now, as a timer would (an event of an onEvent runner).
    void trigger();
    // Stops for good: no timer, no further turn; a turn still going sees stopped().
    void stop();

Q_SIGNALS:
    // A turn started.
    void turned();
    // A turn ran to its end and reported that it finished (the router's id for a runner that
    // follows router connections, else empty).
    void finished(const QString &routerId);

private:
    friend class RunnerTurn;
    bool current(quint64 generation) const { return !m_stopped && generation == m_generation; }
    void recomputeActivity();
    void activate();
    void deactivate();
    void startTimer(std::chrono::milliseconds delay);
    void timerFired();
    void statusChanged();
    void armAfterConnect();
    void setHidden(bool hidden);
    void turn();
    QCoro::Task<> run(quint64 generation);

    RunnerSchedule m_schedule;
    RunnerJob m_job;
    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<AppClock> m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    std::shared_ptr<WindowLifecycle> m_window;
    std::vector<state::Subscription> m_accountSubscriptions;
    state::Subscription m_statusSubscription;
    std::optional<router_status::SystemStatus> m_lastStatus;
    QSet<QString> m_finishedRouters;
    bool m_active = false;
    bool m_stopped = false;
    bool m_running = false;
    bool m_paused = false;
    bool m_missedWhileHidden = false;
    bool m_firstDone = false;
    int m_turns = 0;
    quint64 m_generation = 0;
};

} // namespace tavix::runners
