#pragma once

// Public face: the root runner chain makes the automatic router backup runner from here.

#include "core/state/provider_container.h"
#include "core/utils/worker_thread.h"
#include "features/router_backup/router_backup_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

namespace tavix::router_backup {

std::shared_ptr<RouterBackupService> buildRouterBackupService(state::Ref &ref);
RouterBackupService::Folder buildRouterBackupDirectory(state::Ref &ref);
QCoro::Task<RouterBackupTarget> buildActiveRouterBackupLabel(state::Ref &ref);
QCoro::Task<QList<LocalRouterBackup>> buildRouterLocalBackups(state::Ref &ref);
QCoro::Task<RouterAutoBackupSettings> buildRouterAutoBackupSettings(state::Ref &ref);

// One for the application: never rebuilt, so a rebuilt service still waits for the operation
// the one before it started.
inline const state::Provider<std::shared_ptr<RouterBackupQueue>> routerBackupQueueProvider{
    QStringLiteral("routerBackupQueue"), [](state::Ref &) { return std::make_shared<RouterBackupQueue>(); }};
// The thread that writes, lists and reads the local router backups.
inline const state::Provider<std::shared_ptr<WorkerThread>> routerBackupWorkerProvider{
    QStringLiteral("routerBackupWorker"), [](state::Ref &) { return std::make_shared<WorkerThread>(QStringLiteral("router backup")); }};
// The folder "router_backups" of the documents folder; none without a documents folder.
inline const state::Provider<RouterBackupService::Folder> routerBackupDirectoryProvider{
    QStringLiteral("routerBackupDirectory"), buildRouterBackupDirectory};
// The active router as its backups name it, with the active router and the database handle.
inline const state::AsyncProvider<RouterBackupTarget> activeRouterBackupLabelProvider{
    QStringLiteral("activeRouterBackupLabel"), buildActiveRouterBackupLabel};
// Rebuilt with the router client, the settings store, the folder, the audit log and the guard.
inline const state::Provider<std::shared_ptr<RouterBackupService>> routerBackupServiceProvider{
    QStringLiteral("routerBackupService"), buildRouterBackupService};
// The saved backups of the active router, newest first.
inline const state::AsyncProvider<QList<LocalRouterBackup>> routerLocalBackupsProvider{
    QStringLiteral("routerLocalBackups"), buildRouterLocalBackups};
inline const state::AsyncProvider<RouterAutoBackupSettings> routerAutoBackupSettingsProvider{
    QStringLiteral("routerAutoBackupSettings"), buildRouterAutoBackupSettings};
inline const state::Provider<bool> routerBackupCanSaveProvider{
    QStringLiteral("routerBackupCanSave"),
    [](state::Ref &ref) { return ref.watch(routerBackupServiceProvider)->canSaveLocally(); }};

} // namespace tavix::router_backup
