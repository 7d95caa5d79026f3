// The router scripts screen over a simulated router on 127.0.0.1: everything installed, an item
// that needs an update, a router that refuses the reads, the settings card with the data guard
// on, and the card-expiry report.

#include "gallery_pages.h"

#include "core/settings/app_preferences.h"
#include "core/state/provider_container.h"
#include "domain/router_scripts/router_scripts_store.h"
#include "features/router_scripts/router_scripts_service.h"
#include "features/router_scripts/screen/router_scripts_controller.h"
#include "router_sim.h"

#include <QDateTime>
#include <QEventLoop>
#include <QQuickItem>
#include <QTimer>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

QUrl frame() { return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s); }
QVariantMap screen() {
    return {{u"screen"_s, QUrl(u"qrc:/Tavix/RouterScripts/Screen/RouterScriptsScreen.qml"_s)}, {u"snack"_s, QString()}};
}

// A router whose clock is right, with a few cards and the lines its scripts wrote to the log.
void cafeRouter(routersim::RouterSim &sim) {
    sim.menu(u"/system/identity"_s) = {{{u"name"_s, u"Cafe-Router"_s}}};
    const QDateTime now = QDateTime::currentDateTime();
    mikrotik::TextRow &clock = sim.menu(u"/system/clock"_s)[0];
    clock.insert(u"date"_s, now.toString(u"yyyy-MM-dd"_s));
    clock.insert(u"time"_s, now.toString(u"HH:mm:ss"_s));
    clock.insert(u"gmt-offset"_s, u"+03:00"_s);
    clock.insert(u"time-zone-name"_s, u"Asia/Riyadh"_s);
    sim.menu(u"/system/ntp/client"_s)[0].insert(u"enabled"_s, u"true"_s);
    sim.addRow(u"/ip/hotspot/user/profile"_s, {{u"name"_s, u"1H"_s}, {u"rate-limit"_s, u"2M/2M"_s}});
    for (int i = 0; i < 6; ++i) {
        sim.addRow(u"/ip/hotspot/user"_s, {{u"name"_s, u"card"_s + QString::number(4100 + i)},
                                           {u"profile"_s, u"1H"_s},
                                           {u"limit-uptime"_s, u"1h"_s},
                                           {u"uptime"_s, i < 2 ? u"1h"_s : u"0s"_s},
                                           {u"comment"_s, u"ZQV=3600"_s}});
    }
    const QString time = now.toString(u"HH:mm:ss"_s);
    sim.addRow(u"/log"_s, {{u"time"_s, time}, {u"topics"_s, u"script,info"_s},
                           {u"message"_s, u"tavix-validity: expired card4100"_s}});
    sim.addRow(u"/log"_s, {{u"time"_s, time}, {u"topics"_s, u"script,info"_s},
                           {u"message"_s, u"vuvazuv: first login card4101"_s}});
}

// The cafe router with every item installed; `after` shapes it further.
void installedScene(const std::function<void(routersim::RouterSim &)> &after = {}, bool dataGuard = false) {
    routersim::RouterSim *router = nullptr;
    state::ProviderContainer &c = simulatedScene([&](routersim::RouterSim &sim) {
        cafeRouter(sim);
        router = &sim;
    });
    if (dataGuard) {
        const std::shared_ptr<router_scripts::RouterScriptsStore> store =
            c.read(router_scripts::routerScriptsStoreProvider);
        router_scripts::RouterScriptsSettings settings = QCoro::waitFor(store->settings());
        settings.dataGuardEnabled = true;
        settings.dataGuardGraceMb = 10;
        settings.dataGuardInterval = u"2m"_s;
        QCoro::waitFor(store->saveSettings(settings));
        c.invalidate(router_scripts::routerScriptsSettingsProvider);
    }
    QCoro::waitFor(c.read(router_scripts::routerScriptsServiceProvider)->installAllItems());
    if (after) {
        // The screen would install what it finds missing by itself when it opens.
        QCoro::waitFor(c.read(settings::appPreferencesProvider)->setAutoInstallRouterScripts(false));
        after(*router);
    }
}

void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

router_scripts::RouterScriptsController *scriptsOf(QQuickItem *root) {
    QQuickItem *page = root->findChild<QQuickItem *>(u"routerScriptsScreen"_s);
    return page ? page->property("controller").value<router_scripts::RouterScriptsController *>() : nullptr;
}

// On a busy machine the router's answers take a while: waits for the items or their error.
void loaded(QQuickItem *root) {
    router_scripts::RouterScriptsController *scripts = scriptsOf(root);
    for (int i = 0; scripts && i < 200 && (scripts->itemsLoading() || scripts->logsLoading() ||
                                           (scripts->items().isEmpty() && scripts->itemsError().isEmpty()));
         ++i) {
        pause(50);
    }
}

void report(QQuickItem *root) {
    loaded(root);
    if (router_scripts::RouterScriptsController *scripts = scriptsOf(root)) {
        scripts->diagnose();
        for (int i = 0; i < 200 && !root->findChild<QQuickItem *>(u"reportText"_s); ++i) {
            pause(50);
        }
    }
}

} // namespace

std::vector<Page> routerScriptsPages() {
    return {
        {u"router-scripts-installed"_s, frame(), screen(), 1900, [] { installedScene(); }, loaded},
        {u"router-scripts-update"_s, frame(), screen(), 1900,
         [] {
             // A profile of the router's own login script, added after the installation.
             installedScene([](routersim::RouterSim &sim) {
                 sim.addRow(u"/ip/hotspot/user/profile"_s,
                            {{u"name"_s, u"own"_s}, {u"on-login"_s, u":log info \"welcome\""_s}});
             });
         },
         loaded},
        {u"router-scripts-error"_s, frame(), screen(), 1500,
         [] {
             simulatedScene([](routersim::RouterSim &sim) {
                 for (const QString &read : {u"/system/scheduler/print"_s, u"/system/script/print"_s,
                                             u"/system/clock/print"_s, u"/log/print"_s}) {
                     sim.script(read, routersim::Behaviour::trapWith(u"not enough permissions"_s));
                 }
             });
         },
         loaded},
        {u"router-scripts-data-guard"_s, frame(), screen(), 1900, [] { installedScene({}, true); }, loaded},
        {u"router-scripts-report"_s, frame(), screen(), 1000, [] { installedScene(); }, report},
    };
}

} // namespace tavix::gallery
