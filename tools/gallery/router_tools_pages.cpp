// The router tools over a simulated router: the radar (with a suspect device, a tile open, no
// one connected, the router failing, the emergency lock), the quick controls, the blocking screen
// (both lists, one, the notice), the network quality monitor (online, an open outage) and the live
// performance.

#include "gallery_pages.h"

#include "core/cloud/app_config.h"
#include "core/db/app_database.h"
#include "core/security/emergency_lock.h"
#include "core/state/provider_container.h"
#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"
#include "features/router_tools/radar_screen_controller.h"
#include "router_sim.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QEventLoop>
#include <QQuickItem>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

QUrl frame() { return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s); }
// Appends the given QML file name to the RouterTools resource folder; the name arrives as a UTF-16
// literal and is converted here.
QVariantMap screen(const char16_t *file) {
    return {{u"screen"_s, QUrl(u"qrc:/Tavix/RouterTools/"_s + QString::fromUtf16(file))}, {u"snack"_s, QString()}};
}

void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The cloud switches of the scene, after the scene's own configuration has arrived.
void switches(state::ProviderContainer &c, const QStringList &on) {
    // The 300 ms wait comes first so that the configuration set below is written after the scene's
    // own load rather than before it.
    pause(300);
    cloud::AppConfig config;
    // The configuration is marked loaded, and features holds only the keys passed in, each set to
    // true; every other switch is simply absent.
    config.loaded = true;
    for (const QString &key : on) {
        config.features[key] = true;
    }
    // setState replaces the whole configuration held by the provider, not just the listed keys.
    c.setState(cloud::appConfigProvider, config);
}

void connected(routersim::RouterSim &sim) {
    // A local table of UTF-16 literals, converted to QString only when each row is added.
    const struct {
        const char16_t *user, *ip, *mac, *uptime, *in, *out, *host;
    } sessions[] = {
        {u"84213", u"10.5.50.12", u"A4:5E:60:11:22:33", u"1h12m", u"48211000", u"512000000", u"Galaxy-A54"},
        {u"77120", u"10.5.50.18", u"3C:22:FB:10:20:30", u"25m10s", u"5120000", u"96000000", u"iPhone-Sara"},
        {u"guest-2", u"10.5.50.31", u"F0:99:B6:AA:BB:01", u"2m", u"120000", u"900000", u"DESKTOP-7Q1"},
    };
    // Each session adds an active hotspot row and a DHCP lease with the same MAC; the extra lease
    // after the loop repeats the first MAC in lower case under another host name.
    for (const auto &one : sessions) {
        sim.addRow(u"/ip/hotspot/active"_s,
                   {{u"user"_s, QString::fromUtf16(one.user)}, {u"address"_s, QString::fromUtf16(one.ip)},
                    {u"mac-address"_s, QString::fromUtf16(one.mac)}, {u"uptime"_s, QString::fromUtf16(one.uptime)},
                    {u"bytes-in"_s, QString::fromUtf16(one.in)}, {u"bytes-out"_s, QString::fromUtf16(one.out)},
                    {u"login-by"_s, u"http-chap"_s}, {u"server"_s, u"hotspot1"_s}, {u"idle-time"_s, u"3s"_s}});
        sim.addRow(u"/ip/dhcp-server/lease"_s,
                   {{u"mac-address"_s, QString::fromUtf16(one.mac)}, {u"host-name"_s, QString::fromUtf16(one.host)}});
    }
    // The first device shows under a second name: suspect.
    sim.addRow(u"/ip/dhcp-server/lease"_s, {{u"mac-address"_s, u"a4:5e:60:11:22:33"_s}, {u"host-name"_s, u"android-5f1"_s}});
    // The hotspot server is named "hotspot1", the same value as the server field of every session
    // row.
    sim.addRow(u"/ip/hotspot"_s, {{u"name"_s, u"hotspot1"_s}, {u"interface"_s, u"bridge-hotspot"_s}});
}

// Stores one batch of two sold cards whose usernames, 84213 and 77120, are the users of the first
// two simulated sessions.
void vaultCards(state::ProviderContainer &c) {
    // Waits for the application database provider to be ready before taking its handle.
    std::shared_ptr<db::Database> database = QCoro::waitFor(c.future(db::appDatabaseProvider))->db();
    cards::CardBatch batch;
    batch.id = u"B-261216-01"_s;
    batch.routerId = u"r1"_s;
    batch.createdAt = QDateTime::currentDateTime().addDays(-1);
    batch.cardCount = 2;
    batch.profile = u"1GB-1D"_s;
    batch.timeLimit = u"1d"_s;
    batch.dataQuota = u"1GB"_s;
    batch.templateId = u"classic"_s;
    batch.settingsJson = u"{}"_s;
    QList<cards::HotspotCard> list;
    for (const QString &name : {u"84213"_s, u"77120"_s}) {
        cards::HotspotCard card;
        // The id is 1200 plus the number of cards already in the list, padded to six digits, so
        // the first card is MO-001200 and the second MO-001201; serials run 1 and 2.
        card.id = u"MO-"_s + QString::number(1200 + list.size()).rightJustified(6, u'0');
        card.serial = list.size() + 1;
        card.batchId = batch.id;
        card.username = name;
        card.password = name;
        card.profile = batch.profile;
        card.price = 500;
        card.status = cards::CardStatus::Sold;
        card.createdAt = card.updatedAt = batch.createdAt;
        list.append(card);
    }
    std::shared_ptr<cards::CardsRepository> store = c.read(cards::cardsRepositoryProvider);
    // The lambda captures the repository, batch and list by value, so the coroutine keeps its own
    // copies; waitFor blocks until the transaction task completes.
    QCoro::waitFor(database->transaction([store, batch, list](db::Transaction txn) -> QCoro::Task<> {
        co_await store->insertBatchWithCards(batch, list, txn);
    }));
}

router_tools::RadarScreenController *radarOf(QQuickItem *root) {
    QQuickItem *page = itemInTree(root, u"radarScreen"_s);
    return page ? page->property("controller").value<router_tools::RadarScreenController *>() : nullptr;
}

// Order matters: the simulator is seeded with sessions and then with `more`, the vault cards are
// stored, the mac_block switch is set, and only after that is the emergency lock engaged if asked.
void radarScene(const std::function<void(routersim::RouterSim &)> &more = {}, bool lock = false) {
    // `more` is captured by value because the callback may run after this function's argument is
    // gone.
    state::ProviderContainer &c = simulatedScene([more](routersim::RouterSim &sim) {
        connected(sim);
        if (more) {
            more(sim);
        }
    });
    vaultCards(c);
    switches(c, {u"mac_block"_s});
    if (lock) {
        // Locks with a reason string and blocks until the lock task completes.
        QCoro::waitFor(c.read(security::emergencyLockProvider)->lock(u"صيانة"_s));
    }
}

} // namespace

std::vector<Page> routerToolsPages() {
    // All five switches the tool screens check, captured by value into the page lambdas that need
    // them.
    const QStringList allSwitches{u"router_quick_controls"_s, u"net_quality"_s, u"router_health"_s,
                                  u"site_block"_s, u"mac_block"_s};
    return {
        {u"radar"_s, frame(), screen(u"RadarScreen.qml"), 1100, [] { radarScene(); }},
        {u"radar-expanded"_s, frame(), screen(u"RadarScreen.qml"), 1300, [] { radarScene(); },
         [](QQuickItem *root) {
             if (router_tools::RadarScreenController *radar = radarOf(root)) {
                 // Expands the first tile by its key; the count guard skips the step when no tile
                 // has loaded.
                 if (radar->tiles()->count() > 0) {
                     radar->toggleExpanded(radar->tiles()->rows().first().value(u"key"_s).toString());
                 }
             }
         }},
        {u"radar-empty"_s, frame(), screen(u"RadarScreen.qml"), 900,
         [] {
             // An empty simulator with no switches gives the radar nothing to show.
             state::ProviderContainer &c = simulatedScene([](routersim::RouterSim &) {});
             switches(c, {});
         }},
        {u"radar-error"_s, frame(), screen(u"RadarScreen.qml"), 900,
         [] {
             radarScene([](routersim::RouterSim &sim) {
                 // Only the active-session read fails, with a permission error; leases and vault
                 // cards are still prepared as usual.
                 sim.script(u"/ip/hotspot/active/print"_s, routersim::Behaviour::trapWith(u"not enough permissions (9)"_s));
             });
         }},
        {u"radar-locked"_s, frame(), screen(u"RadarScreen.qml"), 1300, [] { radarScene({}, true); },
         [](QQuickItem *root) {
             if (router_tools::RadarScreenController *radar = radarOf(root)) {
                 // Expands the second tile, so it needs at least two tiles; with fewer nothing is
                 // opened.
                 if (radar->tiles()->count() > 1) {
                     radar->toggleExpanded(radar->tiles()->rows().at(1).value(u"key"_s).toString());
                 }
             }
         }},
        {u"quick-controls"_s, frame(), screen(u"RouterQuickControlsScreen.qml"), 800,
         [allSwitches] {
             state::ProviderContainer &c = simulatedScene([](routersim::RouterSim &) {});
             switches(c, allSwitches);
         }},
        {u"blocking-both"_s, frame(), screen(u"NetFilterScreen.qml"), 1000,
         [allSwitches] {
             state::ProviderContainer &c = simulatedScene([](routersim::RouterSim &sim) {
                 // A static DNS rule and a blocked MAC binding, both carrying ZRQ comments, so
                 // each of the screen's two lists has one entry.
                 sim.addRow(u"/ip/dns/static"_s, {{u"regexp"_s, u"(^|\\.)tiktok\\.com$"_s}, {u"address"_s, u"0.0.0.0"_s},
                                                  {u"comment"_s, u"ZRQ:site-block:tiktok.com"_s}});
                 sim.addRow(u"/ip/hotspot/ip-binding"_s, {{u"mac-address"_s, u"A4:5E:60:11:22:33"_s},
                                                          {u"type"_s, u"blocked"_s}, {u"comment"_s, u"ZRQ:mac-block 84213"_s}});
             });
             switches(c, allSwitches);
         }},
        {u"blocking-devices-only"_s, frame(), screen(u"NetFilterScreen.qml"), 700,
         [] {
             state::ProviderContainer &c = simulatedScene([](routersim::RouterSim &) {});
             // With mac_block as the only switch, the screen has just the device list to offer.
             switches(c, {u"mac_block"_s});
         }},
        {u"blocking-notice"_s, frame(), screen(u"NetFilterScreen.qml"), 500,
         [] {
             state::ProviderContainer &c = simulatedScene([](routersim::RouterSim &) {});
             // With no switch on, the blocking screen has nothing enabled and shows its notice.
             switches(c, {});
         }},
        {u"net-quality-online"_s, frame(), screen(u"NetQualityScreen.qml"), 1100,
         [allSwitches] {
             state::ProviderContainer &c = simulatedScene([](routersim::RouterSim &sim) {
                 // A running PPPoE client is the only difference from the outage page, which gets
                 // no such row; the long pause lets the monitor take its samples.
                 sim.addRow(u"/interface/pppoe-client"_s, {{u"name"_s, u"pppoe-out1"_s}, {u"running"_s, u"true"_s}});
             });
             switches(c, allSwitches);
         },
         [](QQuickItem *) { pause(6500); }},
        {u"net-quality-outage"_s, frame(), screen(u"NetQualityScreen.qml"), 1100,
         [allSwitches] {
             state::ProviderContainer &c = simulatedScene([](routersim::RouterSim &) {});
             switches(c, allSwitches);
         },
         [](QQuickItem *) { pause(6500); }},
        {u"live-performance"_s, frame(), screen(u"RouterHealthScreen.qml"), 1100,
         [allSwitches] {
             state::ProviderContainer &c = simulatedScene([](routersim::RouterSim &sim) {
                 connected(sim);
                 // Sets the CPU load on the existing resource row; the connected sessions are
                 // added as well, so the screen shows users alongside the load.
                 sim.menu(u"/system/resource"_s)[0].insert(u"cpu-load"_s, u"37"_s);
             });
             switches(c, allSwitches);
         },
         [](QQuickItem *) { pause(4500); }},
    };
}

} // namespace tavix::gallery
