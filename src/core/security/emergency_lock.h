#pragma once

#include "core/state/provider_container.h"
#include "core/utils/app_clock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavix::settings {
class SettingsStore;
}
namespace tavix::audit {
class AuditLog;
}

namespace tavix::security {

class GuestGuard;

struct EmergencyLockState {
    bool locked = false;
    QString reason;                 // empty when none was given
    std::optional<QDateTime> since; // none when not recorded
    bool loading = true;            // the saved state is still being read
    bool operator==(const EmergencyLockState &) const = default;
};

// The switch that stops every sensitive operation while a problem is suspected. Its check
// refuses guests first, then refuses while it is on, and also while its saved state is still
// being read (it fails closed). Locking takes effect in memory before it is saved; unlocking
// only once it is saved. One per application, kept for the whole run.
class EmergencyLock : public QObject {
    Q_OBJECT
public:
    static inline const QString lockedKey = QStringLiteral("security.emergency_lock");
    static inline const QString reasonKey = QStringLiteral("security.emergency_lock.reason");
    static inline const QString sinceKey = QStringLiteral("security.emergency_lock.since");
    static inline const QString lockAction = QStringLiteral("تفعيل قفل الطوارئ");
    static inline const QString unlockAction = QStringLiteral("فتح قفل الطوارئ");
    static inline const QString unverifiedReason = QStringLiteral("تعذّر التحقق من حالة القفل — افتحه يدوياً");
    static constexpr std::chrono::seconds readyWait{5};

    // What the lock works with, looked up at each use.
    struct Services {
        std::function<std::shared_ptr<settings::SettingsStore>()> settings;
        std::function<std::shared_ptr<audit::AuditLog>()> audit;
        std::function<std::shared_ptr<GuestGuard>()> guard;
        std::shared_ptr<AppClock> clock;
    };

    explicit EmergencyLock(QObject *parent = nullptr);

    // The creation steps, run again whenever the lock's provider is rebuilt: loading state, a
    // new ready signal, and a restore of the saved state that loses against any lock or unlock
    // made meanwhile.
    void restart(Services services);

    const EmergencyLockState &state() const { return m_state; }
    // Whether the first restore has settled, or a lock or unlock has happened, since the last
    // restart.
    bool isReady() const { return m_ready; }
    // Resumes once ready, or after `limit` of the clock's time.
    QCoro::Task<> waitReady(std::chrono::milliseconds limit = readyWait);

    // The check every sensitive operation awaits first: waits up to 5 s for the saved state,
    // then refuses a guest (GuestModeException), a lock that is on or a state still loading
    // (EmergencyLockedException).
    QCoro::Task<> ensureUnlocked(QString action);
    void assertUnlocked(const QString &action) const;

    QCoro::Task<> lock(QString reason);
    QCoro::Task<> unlock();

Q_SIGNALS:
    void stateChanged();
    void ready();

private:
    QCoro::Task<> restore(quint64 generation, quint64 restartId);
    void apply(EmergencyLockState state);
    void markReady();

    Services m_services;
    EmergencyLockState m_state;
    bool m_ready = false;
    quint64 m_generation = 0;
    quint64 m_restartId = 0;
};

// The one lock of the container, created on first use and never replaced.
inline const state::Provider<std::shared_ptr<EmergencyLock>> emergencyLockNotifierProvider{
    QStringLiteral("emergencyLockNotifier"), [](state::Ref &) { return std::make_shared<EmergencyLock>(); }};

std::shared_ptr<EmergencyLock> buildEmergencyLock(state::Ref &ref);

// The lock, restored from the settings whenever the database handle changes or the provider is
// invalidated (after a local backup was restored).
inline const state::Provider<std::shared_ptr<EmergencyLock>> emergencyLockProvider{
    QStringLiteral("emergencyLock"), buildEmergencyLock};

} // namespace tavix::security
