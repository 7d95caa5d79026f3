// The router backup screen over a simulated router: no backups yet, a list with the automatic
// backups on, the passwords warning, the binary backup's password dialog and a users restore's
// result.

#include "gallery_pages.h"

#include "core/state/provider_container.h"
#include "features/router_backup/router_backup_controller.h"
#include "features/router_backup/router_backup_providers.h"
#include "router_sim.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

QUrl frame() { return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s); }
QVariantMap screen() {
    return {{u"screen"_s, QUrl(u"qrc:/Tavix/RouterBackup/RouterBackupScreen.qml"_s)}, {u"snack"_s, QString()}};
}

void users(routersim::RouterSim &sim) {
    sim.addRow(u"/ip/hotspot/user"_s, {{u"name"_s, u"4821"_s}, {u"password"_s, u"93"_s}, {u"profile"_s, u"default"_s}});
}

// The scene with the folder holding exactly `files` (empty: no backups).
state::ProviderContainer &scene(const QStringList &files) {
    state::ProviderContainer &c = simulatedScene(users);
    const std::optional<QString> folder = c.read(router_backup::routerBackupDirectoryProvider)();
    if (folder) {
        QDir(*folder).removeRecursively();
        QDir().mkpath(*folder);
        for (const QString &name : files) {
            QFile file(QDir(*folder).filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(name.contains(u"users"_s) ? 18432 : 12700, '#'));
        }
    }
    return c;
}

router_backup::RouterBackupController *controllerOf(QQuickItem *root) {
    QQuickItem *page = itemInTree(root, u"routerBackupScreen"_s);
    return page ? page->property("controller").value<router_backup::RouterBackupController *>() : nullptr;
}

const QStringList listed{u"tavix_router-r1_users_20261216_213000.rsc"_s, u"tavix_router-r1_config_20261216_213000.rsc"_s,
                         u"tavix_router-r1_config_20261209_213000.rsc"_s, u"tavix_Other_users_20261216_100000.rsc"_s};

} // namespace

std::vector<Page> routerBackupPages() {
    return {
        {u"router-backup-empty"_s, frame(), screen(), 1000, [] { scene({}); }},
        {u"router-backup-list"_s, frame(), screen(), 1000,
         [] {
             state::ProviderContainer &c = scene(listed);
             QCoro::waitFor(c.read(router_backup::routerBackupServiceProvider)
                                ->saveSettings(router_backup::RouterAutoBackupSettings{}
                                                   .with(&router_backup::RouterAutoBackupSettings::Changes::enabled, true)
                                                   .with(&router_backup::RouterAutoBackupSettings::Changes::everyDays, 45)));
         }},
        {u"router-backup-sensitive"_s, frame(), screen(), 1000, [] { scene(listed); },
         [](QQuickItem *root) {
             if (auto *c = controllerOf(root)) {
                 c->setIncludeSensitive(true);
             }
         }},
        {u"router-backup-binary"_s, frame(), screen(), 1000, [] { scene(listed); },
         [](QQuickItem *root) {
             if (auto *c = controllerOf(root)) {
                 c->requestBinary();
             }
         }},
        {u"router-backup-restored"_s, frame(), screen(), 1000, [] { scene(listed); },
         [](QQuickItem *root) {
             if (auto *c = controllerOf(root)) {
                 QCoro::waitFor(c->runRestore(
                     u":do {/ip hotspot user add name=4821 password=93 profile=default} on-error={}\n"
                     u":do {/ip hotspot user add name=5310 password=17 profile=week} on-error={}\n"
                     u":do {/ip hotspot user add name=5311 password=28 profile=week disabled=yes} on-error={}\n"_s));
             }
         }},
    };
}

} // namespace tavix::gallery
