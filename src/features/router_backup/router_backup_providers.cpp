/*
 * Resolves which router the backups belong to and builds the backup service and its lists from the
 * container's providers. buildActiveRouterBackupLabel turns the active router id and the routers
 * table into a RouterBackupTarget whose slug names that router's files. The service reads the
 * target lazily, through a callback that holds a guarded pointer to the container. The lists and
 * settings rebuild whenever the service or the target they watch changes.
 */
#include "features/router_backup/router_backup_providers.h"

#include "core/audit/audit_log.h"
#include "core/db/app_database.h"
#include "core/routers/active_router.h"
#include "core/security/guest_guard.h"
#include "core/settings/settings_store.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "core/utils/worker_thread.h"
#include "engines/export/export_providers.h"
#include "infrastructure/mikrotik/client/client_providers.h"

#include <QDir>
#include <QHash>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tavix::router_backup {

namespace {

const QString folderName = u"router_backups"_s;

QString labelOf(const QString &id, const QString &name) {
    // A name that slugs to the fallback "router" (empty, or with no Latin letters or digits)
    // becomes "router-" plus the id, so such routers stay apart.
    return LocalBackupName::slug(name) == u"router"_s ? u"router-"_s + id : name;
}

// Awaits the active id first, then reads every router so that slug clashes with the others can be
// counted.
QCoro::Task<RouterBackupTarget> targetOf(std::shared_ptr<db::Database> database, QCoro::Task<QString> active) {
    const QString id = co_await std::move(active);
    const db::Rows rows = co_await database->query(u"SELECT id, name FROM routers"_s);
    QHash<QString, int> slugs;
    QString name;
    for (const db::Row &row : rows) {
        const QString rowId = row.text(u"id");
        const QString rowName = row.text(u"name");
        // Counts every router's slug, the active one included, so a count above one means a clash.
        ++slugs[LocalBackupName::slug(labelOf(rowId, rowName))];
        if (rowId == id) {
            name = rowName;
        }
    }
    RouterBackupTarget target;
    target.routerId = id;
    target.label = labelOf(id, name);
    target.slug = LocalBackupName::slug(target.label);
    // Two routers must never share their backups, their schedule or their pruning.
    if (slugs.value(target.slug) > 1) {
        // For example, two routers both named "Main" with ids 5 and 9 get the slugs "Main-5" and
        // "Main-9".
        target.slug += u'-' + LocalBackupName::slug(id);
    }
    co_return target;
}

QCoro::Task<RouterBackupTarget> readTarget(QPointer<state::ProviderContainer> container) {
    // The container may be gone by the time the service asks; the request then fails with a
    // StateError instead of using a dangling container.
    if (!container) {
        throw StateError(u"انتهت جلسة التطبيق"_s);
    }
    RouterBackupTarget target = co_await container->future(activeRouterBackupLabelProvider);
    co_return target;
}

} // namespace

RouterBackupService::Folder buildRouterBackupDirectory(state::Ref &ref) {
    return exports::documentsSubfolder(ref.watch(exports::exportPlatformProvider), folderName);
}

QCoro::Task<RouterBackupTarget> buildActiveRouterBackupLabel(state::Ref &ref) {
    // Watched so the target is rebuilt when the active router changes; the id itself is awaited
    // through the container's future.
    ref.watch(routers::activeRouterIdProvider);
    return targetOf(ref.watch(db::dbProvider), ref.container().future(routers::activeRouterIdProvider));
}

std::shared_ptr<RouterBackupService> buildRouterBackupService(state::Ref &ref) {
    RouterBackupService::Services services;
    services.client = ref.watch(mikrotik::mikrotikClientProvider);
    services.store = ref.watch(settings::settingsStoreProvider);
    services.folder = ref.watch(routerBackupDirectoryProvider);
    services.audit = ref.watch(audit::auditLogProvider);
    services.guard = ref.watch(security::guestGuardProvider);
    services.clock = ref.watch(appClockProvider);
    // Read, not watched, so the worker and the shared queue never cause a rebuild of the service.
    services.worker = ref.read(routerBackupWorkerProvider);
    services.queue = ref.read(routerBackupQueueProvider);
    QPointer<state::ProviderContainer> container(&ref.container());
    // Resolved on each call, so the service always sees the current active router without being
    // rebuilt for it.
    services.target = [container] { return readTarget(container); };
    return std::make_shared<RouterBackupService>(std::move(services));
}

QCoro::Task<QList<LocalRouterBackup>> buildRouterLocalBackups(state::Ref &ref) {
    // Watching the target rebuilds the list when the active router or its name changes.
    ref.watch(activeRouterBackupLabelProvider);
    return ref.watch(routerBackupServiceProvider)->listForActiveRouter();
}

QCoro::Task<RouterAutoBackupSettings> buildRouterAutoBackupSettings(state::Ref &ref) {
    return ref.watch(routerBackupServiceProvider)->settings();
}

} // namespace tavix::router_backup
