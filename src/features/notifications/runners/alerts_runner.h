#pragma once

// Public face: the runners of the alerts, made in the application's runner chain.

#include "domain/router_status/system_status.h"
#include "domain/runners/background_runner.h"
#include "features/notifications/alert_settings.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace tavix {
class ClockTimer;
class WindowLifecycle;
} // namespace tavix

namespace tavix::notifications {

class AlertsEngine;

// Drives the alert rules while a signed-in account that is not a guest uses an open database:
// a first tick 20 s after it starts, then every 180 s while the window shows (showing it again
// ticks at once), a tick whenever the alert settings change, and a router check after every new
// poll of the status poller. A tick that comes while one runs is dropped. Turning into a guest
// or signing out stops it and withdraws the scheduled summary reminder.
class AlertsRunner : public runners::BackgroundRunner {
    Q_OBJECT
public:
    static inline const QString name = QStringLiteral("AlertsRunner");
    static constexpr std::chrono::seconds firstTick{20};
    static constexpr std::chrono::seconds period{180};
    static runners::RunnerSchedule defaultSchedule();

    explicit AlertsRunner(state::ProviderContainer &container, QObject *parent = nullptr);
    ~AlertsRunner() override;

    bool enabled() const { return m_enabled; }
    bool started() const { return m_engine != nullptr; }
    bool paused() const { return m_paused; }
    // Ticks that ran their rules (not those dropped, muted or without an engine).
    int ticks() const { return m_ticks; }
    const std::shared_ptr<AlertsEngine> &engine() const { return m_engine; }

    // Whether the enabling rule holds in `container`.
    static bool enabledIn(state::ProviderContainer &container);

Q_SIGNALS:
    // The engine is made and its timers and subscriptions are up.
    void startedUp();
    // A tick ran to its end (whichever way).
    void tickEnded();

private:
    void recomputeEnabled();
    QCoro::Task<> start();
    void stopWork(bool cancelSchedule);
    void settingsChanged();
    void statusChanged();
    void pause();
    void resume();
    QCoro::Task<bool> tick(runners::RunnerTurn turn, quint64 generation);
    QCoro::Task<> routerCheck(router_status::SystemStatus status, quint64 generation);
    QCoro::Task<QString> routerName(QString key, router_status::SystemStatus status);
    QCoro::Task<> save(std::shared_ptr<AlertsEngine> engine);
    bool current(quint64 generation) const { return m_enabled && generation == m_generation && m_container; }

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_enableSubscriptions;
    std::shared_ptr<WindowLifecycle> m_window;
    std::shared_ptr<AlertsEngine> m_engine;
    std::optional<AlertSettings> m_lastSettings;
    std::optional<router_status::SystemStatus> m_lastStatus;
    std::unique_ptr<ClockTimer> m_firstTimer;
    std::unique_ptr<ClockTimer> m_periodicTimer;
    state::Subscription m_settingsSubscription;
    state::Subscription m_statusSubscription;
    QHash<QString, QString> m_routerNames;
    bool m_enabled = false;
    bool m_paused = false;
    quint64 m_generation = 0;
    int m_ticks = 0;
};

// Tells staff of accounts created while the application runs: the newest accounts seen first
// are the baseline, every later one that is not a guest gets one notice. It starts once, after
// the first frame or when the account becomes staff, and then stays for the runner's life.
class AdminAlertsRunner : public runners::BackgroundRunner {
    Q_OBJECT
public:
    static inline const QString name = QStringLiteral("AdminAlertsRunner");
    static runners::RunnerSchedule defaultSchedule();

    explicit AdminAlertsRunner(state::ProviderContainer &container, QObject *parent = nullptr);

    bool startedWatching() const { return m_started; }

private:
    void tryStart();
    void usersChanged();

    QPointer<state::ProviderContainer> m_container;
    state::Subscription m_staff;
    state::Subscription m_users;
    std::optional<QSet<QString>> m_seen;
    bool m_started = false;
};

// Holds the chain's first place: it follows the account and the cloud switch "push" and starts
// no work (the desktop gets no remote pushes).
class PushRunner : public runners::BackgroundRunner {
    Q_OBJECT
public:
    static inline const QString name = QStringLiteral("PushRunner");
    static runners::RunnerSchedule defaultSchedule();

    explicit PushRunner(state::ProviderContainer &container, QObject *parent = nullptr);

    // The switch is on for a signed-in account with a profile.
    bool pushEnabled() const { return m_pushEnabled; }

private:
    void reread();

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    bool m_pushEnabled = false;
};

} // namespace tavix::notifications
