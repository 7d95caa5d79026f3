/*
 * Runs one turn of the automatic router backups. The turn gives up for a missing container or a
 * guest. It then waits for the emergency lock to be ready and skips the turn while the runner is
 * stopped or the lock is locked or still loading. Otherwise it asks the backup service to run the
 * backups that are due and reloads the list of local backups when any were made. Any exception is
 * caught and printed, so the turn returns true even after a failure.
 */
#include "features/router_backup/router_auto_backup_runner.h"

#include "core/cloud/account.h"
#include "core/security/emergency_lock.h"
#include "core/security/guest_guard.h"
#include "core/utils/app_exception.h"
#include "features/router_backup/router_backup_providers.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace tavix::router_backup {

runners::RunnerSchedule RouterAutoBackupRunner::defaultSchedule() {
    return {name, runners::RunnerSchedule::Kind::periodic, firstDelay, period};
}

RouterAutoBackupRunner::RouterAutoBackupRunner(state::ProviderContainer &container, QObject *parent)
    : BackgroundRunner(defaultSchedule(), routerAutoBackupTurn, container, parent) {}

QCoro::Task<bool> routerAutoBackupTurn(runners::RunnerTurn turn) {
    try {
        state::ProviderContainer *container = turn.container();
        // Both guest sources are checked, the cloud account flag and the guest guard, and either
        // one ends the turn.
        if (!container || container->read(cloud::isGuestProvider) ||
            container->read(security::guestGuardProvider)->isGuest()) {
            co_return false;
        }
        const std::shared_ptr<security::EmergencyLock> lock = container->read(security::emergencyLockProvider);
        co_await lock->waitReady();
        // The stop flag is read only after the await, because the runner may have been stopped
        // while the turn waited for the lock.
        if (turn.stopped() || lock->state().locked || lock->state().loading) {
            co_return false;
        }
        const std::shared_ptr<RouterBackupService> service = turn.container()->read(routerBackupServiceProvider);
        const QList<RouterBackupResult> results = co_await service->runAutoIfDue();
        if (!results.isEmpty() && !turn.stopped()) {
            turn.container()->invalidate(routerLocalBackupsProvider);
        }
    } catch (...) {
        qWarning().noquote() << u"router auto backup runner: "_s + describeException(std::current_exception());
    }
    // True is returned both after a run and after a caught failure; false only for the early exits
    // above.
    co_return true;
}

} // namespace tavix::router_backup
