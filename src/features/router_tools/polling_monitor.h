#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

namespace tavix {
class ClockTimer;
}
namespace tavix::mikrotik {
class MikroTikClient;
}

namespace tavix::router_tools {

// What the two live monitors share: a periodic timer on the application clock whose ticks each
// run one poll, skipped while a poll runs or while the monitor's cloud switch is off (read anew
// at every poll), a first poll on the next turn of the event loop, and the end of all of it with
// the screen. A poll that outlives its screen changes nothing.
class PollingMonitor : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool demo READ demo NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
public:
    PollingMonitor(state::ProviderContainer *container, QString feature, std::chrono::milliseconds period,
                   QObject *parent);
    ~PollingMonitor() override;

    bool enabled() const;
    bool demo() const;
    QString displayName() const;
    bool busy() const { return m_busy; }
    bool loaded() const { return m_loaded; }
    bool timerActive() const;

    // Starts the timer and, on the next turn, opens the monitor and polls.
    Q_INVOKABLE void start();
    // A pull on the list: a poll now, unless one runs.
    Q_INVOKABLE void pollNow();
    // Runs one poll unless one runs or the switch is off.
    QCoro::Task<> tick();

Q_SIGNALS:
    void changed();

protected:
    // Once, before the first poll.
    virtual QCoro::Task<> open() { co_return; }
    virtual QCoro::Task<> poll() = 0;

    std::shared_ptr<mikrotik::MikroTikClient> client() const;
    state::ProviderContainer *container() const { return m_container; }
    void markLoaded() { m_loaded = true; }
    std::shared_ptr<bool> alive() const { return m_alive; }

private:
    QCoro::Task<> opening();

    QPointer<state::ProviderContainer> m_container;
    QString m_feature;
    std::chrono::milliseconds m_period;
    std::unique_ptr<ClockTimer> m_timer;
    bool m_busy = false;
    bool m_loaded = false;
    bool m_started = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavix::router_tools
