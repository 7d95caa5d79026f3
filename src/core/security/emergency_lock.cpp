#include "core/security/emergency_lock.h"

#include "core/audit/audit_log.h"
#include "core/db/app_database.h"
#include "core/security/guest_guard.h"
#include "core/security/lock_exceptions.h"
#include "core/settings/settings_store.h"
#include "core/utils/tasks.h"

#include <QCoro/QCoroSignal>
#include <QJsonObject>
#include <QPointer>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace tavix::security {

namespace {
// Finishes once, on whichever signal it is connected to comes first. (One emission only: a
// queued awaiter would be resumed again by a second.)
class Race : public QObject {
    Q_OBJECT
public:
    void finish() {
        if (!m_finished) {
            m_finished = true;
            Q_EMIT finished();
        }
    }
Q_SIGNALS:
    void finished();

private:
    bool m_finished = false;
};

void printRestoreFailure(const QString &error) {
    const QByteArray line = (u"EmergencyLock restore failed: "_s + error + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
} // namespace

EmergencyLock::EmergencyLock(QObject *parent)
    : QObject(parent) {}

void EmergencyLock::restart(Services services) {
    m_services = std::move(services);
    const quint64 generation = ++m_generation;
    const quint64 restartId = ++m_restartId;
    m_ready = false;
    apply(EmergencyLockState{});
    spawn(restore(generation, restartId), u"emergency lock restore"_s);
}

QCoro::Task<> EmergencyLock::restore(quint64 generation, quint64 restartId) {
    QPointer<EmergencyLock> self(this);
    EmergencyLockState restored;
    restored.loading = false;
    try {
        std::shared_ptr<settings::SettingsStore> store = m_services.settings();
        if (co_await store->getBool(lockedKey)) {
            restored.locked = true;
            restored.reason = co_await store->getOr(reasonKey, QString());
            const std::optional<QString> since = co_await store->get(sinceKey);
            bool ok = false;
            const qint64 ms = since ? since->toLongLong(&ok) : 0;
            if (ok) {
                restored.since = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
            }
        }
    } catch (...) {
        printRestoreFailure(describeException(std::current_exception()));
        restored = EmergencyLockState{true, unverifiedReason, std::nullopt, false};
    }
    if (!self || restartId != self->m_restartId) {
        co_return; // a newer restart owns the state and the ready signal
    }
    if (generation == self->m_generation) {
        self->apply(restored);
    }
    self->markReady();
}

void EmergencyLock::apply(EmergencyLockState state) {
    if (state == m_state) {
        return;
    }
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void EmergencyLock::markReady() {
    if (!m_ready) {
        m_ready = true;
        Q_EMIT ready();
    }
}

QCoro::Task<> EmergencyLock::waitReady(std::chrono::milliseconds limit) {
    if (m_ready) {
        co_return;
    }
    Race race;
    std::unique_ptr<ClockTimer> timer =
        (m_services.clock ? m_services.clock : AppClock::system())->createTimer();
    timer->setSingleShot(true);
    connect(this, &EmergencyLock::ready, &race, &Race::finish);
    connect(timer.get(), &ClockTimer::timeout, &race, &Race::finish);
    timer->start(limit);
    auto finishing = qCoro(&race, &Race::finished);
    co_await std::move(finishing);
}

void EmergencyLock::assertUnlocked(const QString &action) const {
    if (m_services.guard) {
        m_services.guard()->ensureNotGuest(action);
    }
    if (m_state.locked) {
        throw EmergencyLockedException(action, false);
    }
    if (m_state.loading) {
        throw EmergencyLockedException(action, true);
    }
}

QCoro::Task<> EmergencyLock::ensureUnlocked(QString action) {
    QPointer<EmergencyLock> self(this);
    co_await waitReady();
    if (!self) {
        throw EmergencyLockedException(action, true);
    }
    self->assertUnlocked(action);
}

QCoro::Task<> EmergencyLock::lock(QString reason) {
    QPointer<EmergencyLock> self(this);
    m_services.guard()->ensureNotGuest(lockAction);
    ++m_generation;
    const QDateTime now = m_services.clock->now();
    // From here on every check refuses, before anything is written.
    apply(EmergencyLockState{true, reason, now, false});
    markReady();
    const Services services = m_services;
    std::shared_ptr<settings::SettingsStore> store = services.settings();
    co_await store->set(lockedKey, u"1"_s);
    co_await store->set(reasonKey, reason);
    co_await store->set(sinceKey, QString::number(now.toMSecsSinceEpoch()));
    QJsonObject details;
    details.insert(u"reason"_s, reason);
    co_await services.audit()->record(audit::AuditAction::emergencyLockOn, u"system"_s, QString(), details);
}

QCoro::Task<> EmergencyLock::unlock() {
    QPointer<EmergencyLock> self(this);
    m_services.guard()->ensureNotGuest(unlockAction);
    ++m_generation;
    const Services services = m_services;
    std::shared_ptr<settings::SettingsStore> store = services.settings();
    // Saved first: a failed write leaves the lock on.
    co_await store->set(lockedKey, u"0"_s);
    co_await store->remove(reasonKey);
    co_await store->remove(sinceKey);
    if (self) {
        self->apply(EmergencyLockState{false, QString(), std::nullopt, false});
        self->markReady();
    }
    co_await services.audit()->record(audit::AuditAction::emergencyLockOff, u"system"_s);
}

std::shared_ptr<EmergencyLock> buildEmergencyLock(state::Ref &ref) {
    ref.watch(db::dbProvider);
    std::shared_ptr<EmergencyLock> lock = ref.read(emergencyLockNotifierProvider);
    QPointer<state::ProviderContainer> container(&ref.container());
    EmergencyLock::Services services;
    services.settings = [container] { return container->read(settings::settingsStoreProvider); };
    services.audit = [container] { return container->read(audit::auditLogProvider); };
    services.guard = [container] { return container->read(guestGuardProvider); };
    services.clock = ref.watch(appClockProvider);
    lock->restart(std::move(services));
    return lock;
}

} // namespace tavix::security

#include "emergency_lock.moc"
