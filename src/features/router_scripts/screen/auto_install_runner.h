#pragma once

#include "core/state/provider_container.h"
#include "features/dashboard/system_status.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace tavix {
class ClockTimer;
}

namespace tavix::router_scripts {

// The background runner that readies a router by itself: 4 s after the status poller first
// reports a real router connected, and once per router for as long as the runner lives, it sets
// the router's clock and NTP client, applies the VuvaZuv setup and adds the missing ready-made
// profiles, while the preference "scripts.autoInstall" is on. It works only for a signed-in
// account that is not a guest, and shows nothing; a failed installation is tried again after a
// later poll.
class AutoInstallRunner : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds delay{4};

    explicit AutoInstallRunner(state::ProviderContainer &container, QObject *parent = nullptr);
    ~AutoInstallRunner() override;

    bool isActive() const { return m_active; }
    bool isArmed() const;
    const QSet<QString> &installedRouters() const { return m_installedRouters; }

Q_SIGNALS:
    // An installation ran to its end (for tests and the console).
    void installed(const QString &routerId);

private:
    void recomputeActivity();
    void start();
    void stop();
    void statusChanged();
    void arm();
    QCoro::Task<> install(quint64 generation);
    QCoro::Task<> installSteps(quint64 generation);
    bool current(quint64 generation) const { return generation == m_generation; }
    static bool eligible(const dashboard::SystemStatus &status);

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_accountSubscriptions;
    state::Subscription m_statusSubscription;
    std::optional<dashboard::SystemStatus> m_lastStatus;
    std::unique_ptr<ClockTimer> m_delay;
    QSet<QString> m_installedRouters;
    bool m_active = false;
    bool m_running = false; // started and not stopped since
    bool m_busy = false;
    quint64 m_generation = 0;
};

} // namespace tavix::router_scripts
