#pragma once

#include "core/state/provider_container.h"
#include "core/utils/app_clock.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <vector>

namespace tavix::router_scripts {
class AutoInstallRunner;
}

namespace tavix::gates {

// When a background runner of the root chain works.
struct RunnerSchedule {
    enum class Kind {
        watchOnly,       // watches a switch and starts no work of its own
        afterFirstFrame, // once per process, after the first frame
        periodic,        // after a first delay, then every period
        onEvent,         // on events of its own (new accounts)
        afterConnect,    // a delay after a real router connects, once per router for the run
    };
    QString name;
    Kind kind = Kind::watchOnly;
    std::chrono::milliseconds firstDelay{0};
    std::chrono::milliseconds period{0};
};

// The runners in their fixed order, outermost first.
const std::vector<RunnerSchedule> &rootRunnerSchedules();

// One background runner: keeps its schedule on the application clock from the moment the
// chain is built until it is removed. What it does on each turn belongs to its own feature;
// no runner works for a guest.
class BackgroundRunner : public QObject {
    Q_OBJECT
public:
    BackgroundRunner(RunnerSchedule schedule, state::ProviderContainer &container, QObject *parent = nullptr);
    ~BackgroundRunner() override;

    const RunnerSchedule &schedule() const { return m_schedule; }
    int turns() const { return m_turns; }
    bool scheduled() const;
    // Whether the run after the first frame has happened in this process (it happens once).
    static bool firstFrameRunDone();

Q_SIGNALS:
    void turned();

private:
    void start();
    void turn();

    RunnerSchedule m_schedule;
    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<AppClock> m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    bool m_firstDone = false;
    int m_turns = 0;
};

// The constant tree below the authentication gate: built once on every entry into the ready
// state, kept while it lasts whatever the gates above decide again, and removed with every
// runner when it ends.
class RunnerChain : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
public:
    explicit RunnerChain(QObject *parent = nullptr);
    // For tests: the chain of `container`.
    explicit RunnerChain(state::ProviderContainer &container, QObject *parent = nullptr);
    ~RunnerChain() override;

    void classBegin() override {}
    void componentComplete() override;

    const std::vector<std::unique_ptr<BackgroundRunner>> &runners() const { return m_runners; }
    // The last runner's own work: it follows the router status itself.
    const router_scripts::AutoInstallRunner *autoInstallRunner() const { return m_autoInstall.get(); }

    // How many chains have been built and how many are alive in this process.
    static int builtCount();
    static int aliveCount();

private:
    void build(state::ProviderContainer *container);
    std::vector<std::unique_ptr<BackgroundRunner>> m_runners;
    std::unique_ptr<router_scripts::AutoInstallRunner> m_autoInstall;
    bool m_built = false;
};

} // namespace tavix::gates
