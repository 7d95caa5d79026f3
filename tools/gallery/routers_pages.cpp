// The routers screen with its dialogs, the router switcher and the header chips, and the refresh
// and remote access sheets over a simulated router on 127.0.0.1.

#include "gallery_pages.h"

#include "core/cloud/account.h"
#include "core/db/app_database.h"
#include "core/routers/active_router.h"
#include "core/state/provider_container.h"
#include "domain/router_status/system_monitor.h"
#include "features/routers/remote_access_controller.h"
#include "features/routers/router_refresh_controller.h"
#include "features/routers/routers_screen_controller.h"
#include "features/routers/routers_service.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "router_sim.h"

#include <QEventLoop>
#include <QJSValue>
#include <QTimer>
#include <QQuickItem>

#include <QCoro/QCoroTask>

#include <memory>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

QUrl frame() { return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s); }
// Wraps a Latin-1 resource URL as the screen entry of the frame's properties, with an empty snack
// message.
QVariantMap screen(const char *url) { return {{u"screen"_s, QUrl(QString::fromLatin1(url))}, {u"snack"_s, QString()}}; }
const char *const routersScreen = "qrc:/Tavix/Routers/RoutersScreen.qml";
const char *const shell = "qrc:/Tavix/Home/HomeShell.qml";

// A function-local static that owns the current simulated router so it keeps listening after
// simulatedScene returns; assigning a new one destroys the previous one.
std::unique_ptr<routersim::RouterSim> &simulator() {
    static std::unique_ptr<routersim::RouterSim> sim;
    return sim;
}

// Replaces the signed-in profile with one that has a fixed email and the given guest flag.
void signIn(state::ProviderContainer &c, bool guest) {
    cloud::AccountProfile profile;
    profile.guest = guest;
    profile.email = u"owner@example.com"_s;
    c.setState(cloud::myProfileProvider, std::optional<cloud::AccountProfile>(profile));
}

// Routers with their hosts and boards; the last added is active.
void addRouters(state::ProviderContainer &c, int count) {
    std::shared_ptr<routers::RoutersService> service = c.read(routers::routersServiceProvider);
    const QList<std::pair<QString, QString>> more{
        {u"فرع السوق"_s, u"hAP ac2"_s}, {u"المكتب"_s, u"RB4011"_s}, {u"برج الحي الشرقي"_s, u"hAP ac2"_s}};
    QCoro::waitFor(c.read(db::dbProvider)->execute(
        u"INSERT OR REPLACE INTO router_settings(router_id, key, value) VALUES('r1', 'router.host', '192.168.88.1')"_s));
    QCoro::waitFor(service->rename(u"r1"_s, u"الراوتر الرئيسي"_s));
    // Adds min(count - 1, 3) routers: count 1 adds none, count 4 adds all three, and a larger
    // count adds no more.
    for (int i = 0; i < count - 1 && i < more.size(); ++i) {
        const QString id = QCoro::waitFor(service->add(more.at(i).first));
        QCoro::waitFor(service->recordBoard(id, more.at(i).second));
        if (i == 0) {
            QCoro::waitFor(c.read(db::dbProvider)->execute(
                u"INSERT OR REPLACE INTO router_settings(router_id, key, value) VALUES(?, 'router.host', '10.20.0.1')"_s, id));
        }
    }
    QCoro::waitFor(service->recordBoard(u"r1"_s, u"CCR2004"_s));
    if (count > 1) {
        QCoro::waitFor(service->setActive(u"r2"_s));
    }
}

// Signs in as an operator, saves the routers, and only then switches to a guest if asked, since
// the saves come before the switch.
state::ProviderContainer &routersScene(int count, bool guest = false) {
    state::ProviderContainer &c = openScene();
    // The routers are saved by an operator: a guest's writes are refused.
    signIn(c, false);
    addRouters(c, count);
    if (guest) {
        signIn(c, true);
    }
    return c;
}

} // namespace

// Opens a fresh scene as an operator, starts a new listening simulator with default rows, lets
// `prepare` change them, points router r1 at the simulator's port, and waits for the client
// configuration.
state::ProviderContainer &simulatedScene(const std::function<void(routersim::RouterSim &)> &prepare) {
    state::ProviderContainer &c = openScene();
    signIn(c, false);
    auto &sim = simulator();
    sim = std::make_unique<routersim::RouterSim>();
    // The simulator listens before its port is read into r1's settings below.
    sim->listen();
    // Forty hotspot cookies whose MACs end in 10 through 49.
    for (int i = 0; i < 40; ++i) {
        sim->addRow(u"/ip/hotspot/cookie"_s, {{u"mac-address"_s, u"AA:BB:CC:00:00:"_s + QString::number(10 + i)}});
    }
    sim->addRow(u"/ip/address"_s, {{u"address"_s, u"192.168.88.1/24"_s}});
    sim->menu(u"/ip/cloud"_s).first().insert(u"public-address"_s, u"203.0.113.5"_s);
    sim->menu(u"/ip/cloud"_s).first().insert(u"dns-name"_s, u"a1b2c3d4e5f6.sn.mynetname.net"_s);
    // The hook runs after the defaults, so a page can override or remove them, as the
    // remote-unknown page does with the public address.
    if (prepare) {
        prepare(*sim);
    }
    for (const auto &[key, value] : std::vector<std::pair<QString, QString>>{
             {u"router.host"_s, u"127.0.0.1"_s},
             {u"router.user"_s, u"admin"_s},
             {u"router.connectionMode"_s, u"api"_s},
             {u"router.apiPort"_s, QString::number(sim->port())}}) {
        // INSERT OR REPLACE keys on router and setting, so each new scene overwrites r1's previous
        // connection values.
        QCoro::waitFor(c.read(db::dbProvider)->execute(
            u"INSERT OR REPLACE INTO router_settings(router_id, key, value) VALUES('r1', ?, ?)"_s, key, value));
    }
    // The sheets work on the application's client: its settings are read before they open.
    QCoro::waitFor(c.future(mikrotik::routerConfigProvider));
    return c;
}

namespace {

void ownPublicAddress(routersim::RouterSim &sim) {
    sim.addRow(u"/ip/address"_s, {{u"address"_s, u"203.0.113.5/30"_s}});
}

// Lets the view build what was just opened.
void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// findChild searches every descendant by object name and returns null when none matches.
QQuickItem *find(QQuickItem *root, const QString &name) { return root->findChild<QQuickItem *>(name); }

routers::RoutersScreenController *routersOf(QQuickItem *root) {
    QQuickItem *page = find(root, u"routersScreen"_s);
    return page ? page->property("controller").value<routers::RoutersScreenController *>() : nullptr;
}

// Waits up to 60 × 50 ms = 3 s for the list to finish loading, then sends the action to "r2" when
// several routers are listed, or to "r1" otherwise.
void menu(QQuickItem *root, const QString &key) {
    if (routers::RoutersScreenController *controller = routersOf(root)) {
        // On a busy machine the list may still load.
        for (int i = 0; i < 60 && controller->loading(); ++i) {
            pause(50);
        }
        controller->menuAction(controller->routers().size() > 1 ? u"r2"_s : u"r1"_s, key);
    }
}

// Finds the named sheet object and reads its controller property as T*, returning null when the
// sheet is not open.
template <typename T> T *sheetController(QQuickItem *root, const char *sheet, const char *property) {
    QObject *found = root->findChild<QObject *>(QString::fromLatin1(sheet));
    return found ? found->property(property).value<T *>() : nullptr;
}

// Opens the refresh sheet, waits 300 ms for it to build, enables the active-users option and
// starts the run; without the sheet's controller, nothing runs.
void runRefresh(QQuickItem *root) {
    menu(root, u"refresh"_s);
    pause(300);
    if (auto *refresh = sheetController<routers::RouterRefreshController>(root, "routerRefreshSheet", "refresh")) {
        refresh->setActiveUsers(true);
        refresh->run();
    }
}

void enableRemote(QQuickItem *root) {
    menu(root, u"remote"_s);
    pause(800);
    // Enabling waits 800 ms for the sheet first; the later pause keeps the process going long
    // enough for its result to show.
    if (auto *remote = sheetController<routers::RemoteAccessController>(root, "remoteAccessSheet", "remote")) {
        remote->enable(true);
        pause(3500); // the certificate's signature is awaited
    }
}

// Calls the tapAction of each child of the named holder that has a callable one; children without
// one are skipped, and nothing happens if the holder is missing.
void tap(QQuickItem *root, const char *name) {
    if (QQuickItem *holder = itemInTree(root, QString::fromLatin1(name))) {
        for (QQuickItem *child : holder->childItems()) {
            QJSValue action = child->property("tapAction").value<QJSValue>();
            if (action.isCallable()) {
                action.call();
            }
        }
    }
}

// The dashboard tab with both chips: a connected router with no one online.
void connectedShell(state::ProviderContainer &c, int users) {
    // Overrides the system monitor with a fixed connected status, a known user count and the
    // current time, so the header chips have data without polling a router.
    router_status::SystemStatus status;
    status.connected = true;
    status.activeKnown = true;
    status.activeUsers = users;
    status.displayName = u"فرع السوق"_s;
    status.updatedAt = QDateTime::currentDateTime();
    c.overrideWithValue(router_status::systemMonitorProvider, status);
}

} // namespace

std::vector<Page> routersPages() {
    return {
        {u"routers-one"_s, frame(), screen(routersScreen), 720, [] { routersScene(1); }},
        {u"routers-boards"_s, frame(), screen(routersScreen), 900, [] { routersScene(4); }},
        {u"routers-narrow"_s, frame(), screen(routersScreen), 1100, [] { routersScene(4); }, {}, 560},
        {u"routers-guest"_s, frame(), screen(routersScreen), 720, [] { routersScene(2, true); }},
        {u"routers-menu"_s, frame(), screen(routersScreen), 720, [] { routersScene(2); },
         [](QQuickItem *root) {
             if (QQuickItem *button = find(root, u"routerMenuButton"_s)) {
                 // Invoking "clicked" by name emits the button's signal as a real click would.
                 QMetaObject::invokeMethod(button, "clicked");
             }
         }},
        {u"routers-name-dialog"_s, frame(), screen(routersScreen), 720, [] { routersScene(2); },
         [](QQuickItem *root) { menu(root, u"rename"_s); }},
        {u"routers-add-dialog-error"_s, frame(), screen(routersScreen), 720, [] { routersScene(1); },
         [](QQuickItem *root) {
             if (routers::RoutersScreenController *controller = routersOf(root)) {
                 controller->requestAdd();
             }
             pause(300);
             // Submits the add dialog without entering any name.
             if (QQuickItem *button = find(root, u"routerNameSubmit"_s)) {
                 QMetaObject::invokeMethod(button, "clicked");
             }
         }},
        {u"routers-delete-dialog"_s, frame(), screen(routersScreen), 720, [] { routersScene(3); },
         [](QQuickItem *root) { menu(root, u"delete"_s); }},
        {u"home-router-chips"_s, frame(), screen(shell), 720,
         [] { connectedShell(routersScene(3), 0); }},
        {u"router-switcher"_s, frame(), screen(shell), 720, [] { connectedShell(routersScene(3), 7); },
         [](QQuickItem *root) { tap(root, "routerSwitcherChip"); }},
        {u"refresh-choosing"_s, frame(), screen(routersScreen), 900, [] { simulatedScene({}); },
         [](QQuickItem *root) { menu(root, u"refresh"_s); }},
        {u"refresh-running"_s, frame(), screen(routersScreen), 900,
         [] {
             simulatedScene([](routersim::RouterSim &sim) {
                 // The cookie read never answers, so the refresh stays in its running state.
                 sim.script(u"/ip/hotspot/cookie/print"_s, routersim::Behaviour::stallForever());
             });
         },
         runRefresh},
        {u"refresh-report"_s, frame(), screen(routersScreen), 900,
         [] {
             simulatedScene([](routersim::RouterSim &sim) {
                 // The DNS cache flush fails with "busy", so the report contains a failed step.
                 sim.script(u"/ip/dns/cache/flush"_s, routersim::Behaviour::trapWith(u"busy"_s));
             });
         },
         runRefresh},
        {u"remote-public"_s, frame(), screen(routersScreen), 900, [] { simulatedScene(ownPublicAddress); },
         [](QQuickItem *root) { menu(root, u"remote"_s); }},
        {u"remote-back-to-home"_s, frame(), screen(routersScreen), 900,
         [] {
             simulatedScene([](routersim::RouterSim &sim) {
                 // Only the architecture name changes, on the simulator's existing resource row.
                 sim.menu(u"/system/resource"_s).first().insert(u"architecture-name"_s, u"arm64"_s);
             });
         },
         [](QQuickItem *root) { menu(root, u"remote"_s); }},
        {u"remote-relay"_s, frame(), screen(routersScreen), 900,
         [] {
             simulatedScene([](routersim::RouterSim &sim) {
                 // A different architecture and an older version string on the same resource row.
                 sim.menu(u"/system/resource"_s).first().insert(u"architecture-name"_s, u"mipsbe"_s);
                 sim.menu(u"/system/resource"_s).first().insert(u"version"_s, u"6.49.10 (long-term)"_s);
             });
         },
         [](QQuickItem *root) { menu(root, u"remote"_s); }},
        {u"remote-unknown"_s, frame(), screen(routersScreen), 900,
         [] {
             simulatedScene([](routersim::RouterSim &sim) {
                 // Removing the public address leaves the sheet with no known public address.
                 sim.menu(u"/ip/cloud"_s).first().remove(u"public-address"_s);
             });
         },
         [](QQuickItem *root) { menu(root, u"remote"_s); }},
        {u"remote-result"_s, frame(), screen(routersScreen), 1100, [] { simulatedScene(ownPublicAddress); },
         enableRemote},
    };
}

} // namespace tavix::gallery
