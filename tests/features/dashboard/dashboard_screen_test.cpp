#include "core/audit/audit_log.h"
#include "core/cloud/account_state.h"
#include "core/cloud/app_config.h"
#include "domain/cards/cards_providers.h"
#include "domain/router_status/system_monitor.h"
#include "features/dashboard/screen/dashboard_controller.h"
#include "features/hotspot_users/hotspot_users_providers.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/demo/fake_mikrotik_client.h"
#include "router_sim.h"
#include "support/container_fixture.h"
#include "support/screen_view.h"
#include "support/test_paths.h"
#include "support/wait.h"
#include "ui/navigation/home_tab.h"
#include "ui/theme/theme.h"
#include "vault_seed.h"

#include <QFile>
#include <QQmlProperty>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::dashboard;
using namespace Qt::StringLiterals;

namespace {

// The dashboard inside the application's page stack, so that its taps open pages.
const char *const stackQml = R"(import QtQuick
import Tavix.Navigation
import Tavix.Dashboard
NavigationStack {
    objectName: "stack"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    initialItem: DashboardScreen { objectName: "dashboard" }
    function back() { pop() }
}
)";

class DashboardScreenTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        account->signInAsOperator();
        seed = std::make_unique<test::VaultSeed>(db());
        sim = std::make_unique<routersim::RouterSim>();
        sim->setLogin(u"admin"_s, u"secret"_s);
        ASSERT_TRUE(sim->listen());
        mikrotik::api::RouterOsApiConfig config;
        config.host = u"127.0.0.1"_s;
        config.user = u"admin"_s;
        config.password = u"secret"_s;
        config.port = sim->port();
        config.clock = clock;
        api = std::make_shared<mikrotik::api::RouterOsApiClient>(config);
        current = api;
        container->overrideWith(mikrotik::mikrotikClientProvider, [this](state::Ref &) { return current; });
    }
    void TearDown() override {
        view.reset();
        api->close();
        ContainerTest::TearDown();
    }

    // Loads the screen in the page stack; the controller is the screen's.
    DashboardController &open(QSize size = QSize(1000, 1400)) {
        const QString path = test::scratchDir() + u"/dashboard_stack.qml"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(stackQml);
        file.close();
        view = std::make_unique<test::ScreenView>(*container);
        const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
        view->load(url.constData(), size);
        screen = view->find("dashboard");
        EXPECT_NE(screen, nullptr);
        controller = qobject_cast<DashboardController *>(
            QQmlProperty::read(screen, u"controller"_s).value<QObject *>());
        EXPECT_NE(controller, nullptr);
        return *controller;
    }
    QVariantMap connection() const { return controller->connection(); }
    bool connected() const { return connection().value(u"pillText"_s).toString().startsWith(u"متصل"_s); }
    QStringList entryKinds() const {
        QStringList kinds;
        for (const QVariantMap &row : controller->entries()->rows()) {
            kinds << row.value(u"kind"_s).toString();
        }
        return kinds;
    }
    // Items of the view by object name, wherever they are in the visual tree.
    QList<QQuickItem *> itemsNamed(const QString &name, QQuickItem *from = nullptr) const {
        QList<QQuickItem *> found;
        from = from ? from : view->view->rootObject();
        if (from->objectName() == name) {
            found << from;
        }
        for (QQuickItem *child : from->childItems()) {
            found << itemsNamed(name, child);
        }
        return found;
    }
    QList<QQuickItem *> shownItems(const QString &name) const {
        QList<QQuickItem *> shown;
        for (QQuickItem *item : itemsNamed(name)) {
            if (item->isVisible()) {
                shown << item;
            }
        }
        return shown;
    }
    // The page on top of the stack.
    QQuickItem *topPage() const {
        return qobject_cast<QQuickItem *>(
            QQmlProperty::read(view->view->rootObject(), u"currentItem"_s).value<QObject *>());
    }
    void tap(const QVariantMap &target) {
        QMetaObject::invokeMethod(screen, "open", Q_ARG(QVariant, QVariant(target)));
    }
    void popPage() { QMetaObject::invokeMethod(view->view->rootObject(), "back"); }

    void addRouterProfile(const QString &name) {
        sim->addRow(u"/ip/hotspot/user/profile"_s, {{u"name"_s, name}, {u"shared-users"_s, u"1"_s}});
    }

    std::unique_ptr<routersim::RouterSim> sim;
    std::shared_ptr<mikrotik::api::RouterOsApiClient> api;
    std::shared_ptr<mikrotik::MikroTikClient> current;
    std::unique_ptr<test::ScreenView> view;
    QQuickItem *screen = nullptr;
    DashboardController *controller = nullptr;
    std::unique_ptr<test::VaultSeed> seed;
};

} // namespace

TEST_F(DashboardScreenTest, AConnectedRouterFillsTheCardsAndAStoppedOneShowsOfflineAtTheRefresh) {
    sim->addRow(u"/ip/hotspot/user"_s, {{u"name"_s, u"u1"_s}, {u"profile"_s, u"default"_s}});
    sim->addRow(u"/ip/hotspot/user"_s,
                {{u"name"_s, u"u2"_s}, {u"profile"_s, u"default"_s}, {u"disabled"_s, u"true"_s}});
    sim->addRow(u"/ip/hotspot/active"_s, {{u"user"_s, u"u1"_s}, {u"mac-address"_s, u"AA:BB:CC:DD:EE:01"_s}});
    DashboardController &dash = open();
    ASSERT_TRUE(test::waitUntil([&] { return connected() && dash.users().value(u"phase"_s) == u"ready"_s; }));
    EXPECT_EQ(connection().value(u"title"_s), u"MikroTik (127.0.0.1)"_s);
    EXPECT_EQ(connection().value(u"pillText"_s), u"متصل عبر API"_s);
    EXPECT_TRUE(connection()
                    .value(u"detail"_s)
                    .toString()
                    .startsWith(u"RouterOS 7.14.3 (stable) • hAP ac2 • يعمل منذ "_s));
    EXPECT_EQ(dash.stats()[0].toMap().value(u"value"_s), 1);
    EXPECT_EQ(dash.stats()[0].toMap().value(u"valueText"_s), QString());
    const QVariantList counters = dash.users().value(u"counters"_s).toList();
    ASSERT_EQ(counters.size(), 5);
    EXPECT_EQ(counters[0].toMap().value(u"value"_s), 2);
    EXPECT_EQ(counters[1].toMap().value(u"value"_s), 1);
    EXPECT_EQ(counters[2].toMap().value(u"value"_s), 1);
    EXPECT_EQ(counters[3]
                  .toMap()
                  .value(u"target"_s)
                  .toMap()
                  .value(u"properties"_s)
                  .toMap()
                  .value(u"initialFilter"_s),
              u"expired"_s);
    EXPECT_EQ(shownItems(u"usersCounters"_s).size(), 1);
    EXPECT_EQ(dash.resources().value(u"gauges"_s).toList().size(), 3);
    EXPECT_FALSE(dash.refreshing());

    // The router goes: the forced poll of the refresh shows it at once, before the vault figures
    // are read again (once).
    const int versionBefore = read(cards::vaultVersionProvider);
    QList<bool> connectedAtBump;
    state::Subscription bumps = container->listen(cards::vaultVersionProvider, [&] {
        connectedAtBump << read(router_status::systemMonitorProvider).connected;
    });
    sim.reset();
    dash.refreshAll();
    EXPECT_TRUE(dash.refreshing());
    ASSERT_TRUE(test::waitUntil([&] { return !dash.refreshing(); }, std::chrono::seconds(20)));
    EXPECT_EQ(connectedAtBump, QList<bool>{false});
    EXPECT_EQ(read(cards::vaultVersionProvider), versionBefore + 1);
    EXPECT_EQ(connection().value(u"pillText"_s), u"غير متصل"_s);
    EXPECT_EQ(dash.stats()[0].toMap().value(u"valueText"_s), u"—"_s);
    EXPECT_EQ(connection().value(u"updatedPrefix"_s), u"آخر محاولة "_s);
    ASSERT_TRUE(test::waitUntil([&] { return dash.alertCount() > 0; }));
    EXPECT_EQ(dash.alerts()->get(0).value(u"title"_s), u"الراوتر غير متصل"_s);
}

TEST_F(DashboardScreenTest, TheDemoClientHasNeitherTheDemoDataCardNorTheRouterSetup) {
    seed->batch(u"B1"_s, u"r1"_s, true, true);
    seed->cards(u"B1"_s, u"1h"_s, 3, 3);
    current = std::make_shared<mikrotik::demo::FakeMikroTikClient>(); // its latency on the real clock
    DashboardController &dash = open();
    ASSERT_TRUE(test::waitUntil([&] { return connection().value(u"demoPill"_s).toBool() && connected(); }));
    EXPECT_FALSE(entryKinds().contains(u"routerSetup"_s));
    EXPECT_FALSE(dash.demoData().value(u"shown"_s).toBool());
    EXPECT_FALSE(connection().value(u"hasUpdated"_s).toBool());
    EXPECT_EQ(shownItems(u"demoPill"_s).size(), 1);
    EXPECT_TRUE(shownItems(u"connectionUpdated"_s).isEmpty());
}

TEST_F(DashboardScreenTest,
       ALayoutThatPartsUsersAndConnectionShowsThemApartWithTheDemoDataUnderTheConnection) {
    seed->batch(u"B1"_s, u"r1"_s, true, true);
    seed->cards(u"B1"_s, u"1h"_s, 4, 4);
    cloud::HomeLayout parted;
    parted.sections = {u"users"_s, u"stats"_s, u"connection"_s};
    container->overrideWithValue(cloud::homeLayoutProvider, parted);
    DashboardController &dash = open();
    ASSERT_TRUE(test::waitUntil([&] { return dash.demoData().value(u"shown"_s).toBool(); }));
    EXPECT_EQ(entryKinds().mid(0, 2), (QStringList{u"users"_s, u"stats"_s}));
    EXPECT_TRUE(entryKinds().contains(u"connection"_s));
    EXPECT_FALSE(entryKinds().contains(u"usersConnection"_s));
    EXPECT_EQ(dash.demoData().value(u"text"_s).toString().toStdString(), "1 دفعة تجريبية (4 كارت) في المخزن");
    const QList<QQuickItem *> demo = shownItems(u"demoDataCard"_s);
    const QList<QQuickItem *> connectionCards = shownItems(u"connectionCard"_s);
    ASSERT_EQ(demo.size(), 1);
    ASSERT_EQ(connectionCards.size(), 1);
    EXPECT_GT(demo.first()->mapToScene({0, 0}).y(), connectionCards.first()->mapToScene({0, 0}).y());
    EXPECT_EQ(shownItems(u"hotspotUsersCard"_s).size(), 1);
}

TEST_F(DashboardScreenTest, TheDefaultLayoutPutsUsersAndConnectionSideBySideOnAWideWindow) {
    DashboardController &dash = open(QSize(1000, 1400));
    ASSERT_TRUE(test::waitUntil([&] { return connected(); }));
    EXPECT_EQ(entryKinds().first(), u"usersConnection"_s);
    QQuickItem *users = nullptr;
    QQuickItem *link = nullptr;
    // The two columns settle once the entrance and the layout have run.
    EXPECT_TRUE(test::waitUntil([&] {
        users = shownItems(u"hotspotUsersCard"_s).value(0);
        link = shownItems(u"connectionCard"_s).value(0);
        return users && link && users->mapToScene({0, 0}).y() == link->mapToScene({0, 0}).y();
    }));
    ASSERT_TRUE(users && link);
    EXPECT_GT(users->mapToScene({0, 0}).x(), link->mapToScene({0, 0}).x()); // right to left
    (void)dash;
}

TEST_F(DashboardScreenTest, EightLowProfilesShowSixRowsAndACountOfTheOthers) {
    seed->batch(u"B1"_s);
    for (int i = 1; i <= 8; ++i) {
        const QString profile = u"p"_s + QString::number(i);
        addRouterProfile(profile);
        seed->cards(u"B1"_s, profile, i, i);
    }
    DashboardController &dash = open();
    ASSERT_TRUE(test::waitUntil([&] { return dash.alertCount() == 1; }, std::chrono::seconds(10)));
    const QVariantMap alert = dash.alerts()->get(0);
    EXPECT_TRUE(alert.value(u"lowStock"_s).toBool());
    EXPECT_EQ(alert.value(u"thresholdText"_s), u"أقل من 20"_s);
    EXPECT_EQ(alert.value(u"rows"_s).toList().size(), 6);
    EXPECT_EQ(alert.value(u"rows"_s).toList().first().toMap().value(u"countText"_s), u"1 كارت"_s);
    EXPECT_EQ(alert.value(u"moreText"_s), u"و2 بروفايلات أخرى"_s);
    EXPECT_EQ(alert.value(u"printProfile"_s), QString());
    ASSERT_TRUE(test::waitUntil([&] { return shownItems(u"lowStockRow"_s).size() == 6; }));
    EXPECT_EQ(QQmlProperty::read(shownItems(u"lowStockMore"_s).value(0), u"text"_s), u"و2 بروفايلات أخرى"_s);
    EXPECT_EQ(dash.stats()[3].toMap().value(u"value"_s), 1);
}

TEST_F(DashboardScreenTest, TwentyAuditEventsListTwelve) {
    for (int i = 0; i < 20; ++i) {
        run(u"INSERT INTO audit_log(at, actor, action, entity_type, entity_id, details_json) "
            u"VALUES(?, 'admin', 'batch.created', 'batch', ?, '{}')"_s,
            {clock->now().toMSecsSinceEpoch() - 60000 * (20 - i), u"B"_s + QString::number(i)});
    }
    DashboardController &dash = open();
    ASSERT_TRUE(test::waitUntil([&] { return dash.auditRows()->count() == 12; }));
    EXPECT_EQ(dash.auditRows()->get(0).value(u"title"_s), u"إنشاء دفعة — B19"_s);
    EXPECT_TRUE(dash.auditRows()->get(0).value(u"subtitle"_s).toString().endsWith(u" • admin"_s));
    ASSERT_TRUE(test::waitUntil([&] { return shownItems(u"auditRow"_s).size() == 12; }));
    EXPECT_TRUE(shownItems(u"auditEmpty"_s).isEmpty());
}

TEST_F(DashboardScreenTest, WithoutADiskThereIsNoStorageGaugeAndSixtySamplesDrawThirtyBars) {
    sim->menu(u"/system/resource"_s)[0][u"total-hdd-space"_s] = u"0"_s;
    DashboardController &dash = open();
    ASSERT_TRUE(test::waitUntil([&] { return connected(); }));
    for (int i = 1; i < 60; ++i) {
        clock->advance(router_status::SystemMonitor::pollInterval);
        ASSERT_TRUE(test::waitUntil(
            [&] { return read(router_status::systemMonitorProvider).history.size() == i + 1; }));
    }
    const QVariantList gauges = dash.resources().value(u"gauges"_s).toList();
    ASSERT_EQ(gauges.size(), 2);
    EXPECT_EQ(gauges[0].toMap().value(u"bars"_s).toList().size(), 30);
    QQuickItem *bars = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        bars = shownItems(u"gaugeBars"_s).value(0);
        return bars && bars->childItems().size() == 31; // 30 bars and their repeater
    }));
    EXPECT_TRUE(itemsNamed(u"gauge2"_s).isEmpty());
}

TEST_F(DashboardScreenTest, EachTileOfAScreenStillToComeOpensThePlaceholderWithItsTitle) {
    cloud::AppConfig config;
    config.loaded = true;
    for (const char *key : {"router_health", "router_quick_controls", "net_quality", "site_block"}) {
        config.features.insert(QString::fromLatin1(key), true);
    }
    container->setState(cloud::appConfigProvider, config);
    DashboardController &dash = open();
    const QStringList later{u"radar"_s,        u"antenna"_s,    u"terminal"_s,
                            u"routerControls"_s, u"netQuality"_s, u"netFilter"_s,
                            u"routerBackup"_s};
    ASSERT_EQ(dash.tiles()->count(), 23);
    for (const QVariantMap &tile : dash.tiles()->rows()) {
        if (!later.contains(tile.value(u"key"_s).toString())) {
            continue;
        }
        tap(tile.value(u"target"_s).toMap());
        QQuickItem *page = topPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->objectName(), u"placeholderPage"_s) << tile.value(u"key"_s).toString().toStdString();
        EXPECT_EQ(QQmlProperty::read(page, u"title"_s), tile.value(u"label"_s));
        popPage();
    }
    // The figure of the users connected now leads where the radar tile does.
    tap(dash.stats()[0].toMap().value(u"target"_s).toMap());
    EXPECT_EQ(QQmlProperty::read(topPage(), u"title"_s), u"الرادار"_s);
    popPage();
    // And the audit tile to the audit trail.
    tap(dash.target(u"audit"_s));
    EXPECT_TRUE(QString::fromLatin1(topPage()->metaObject()->className()).startsWith(u"AuditLogScreen"_s));
    popPage();
    // The factory tile to the factory setup.
    tap(dash.target(u"factory"_s));
    EXPECT_EQ(topPage()->objectName(), u"factorySetupScreen"_s);
    popPage();
    // The reports tile to the reports screen, on its first tab.
    tap(dash.target(u"reports"_s));
    ASSERT_NE(topPage(), nullptr);
    EXPECT_EQ(topPage()->objectName(), u"reportsScreen"_s);
    EXPECT_EQ(QQmlProperty::read(topPage(), u"currentTab"_s).toInt(), 0);
    popPage();
    // The hotspot page tile to the page editor.
    tap(dash.target(u"hotspotPage"_s));
    EXPECT_EQ(topPage()->objectName(), u"hotspotPageScreen"_s);
    popPage();
    // The local backup tile to the backup screen.
    tap(dash.target(u"backup"_s));
    EXPECT_EQ(topPage()->objectName(), u"backupScreen"_s);
    popPage();
    // The router health tile to the router check.
    tap(dash.target(u"routerHealth"_s));
    EXPECT_EQ(topPage()->objectName(), u"routerCheckScreen"_s);
}

// The financials tile and the figure of today's revenue switch the home shell to its financials
// tab; the page stack stays as it was.
TEST_F(DashboardScreenTest, TheFinancialsTileAndTodaysRevenueLandOnTheFinancialsTab) {
    DashboardController &dash = open();
    QQuickItem *before = topPage();
    ASSERT_EQ(dash.stats()[2].toMap().value(u"label"_s), u"إيراد اليوم"_s);
    for (const QVariantMap &target :
         {dash.target(u"financials"_s), dash.stats()[2].toMap().value(u"target"_s).toMap()}) {
        container->setState(navigation::homeTabProvider, 0);
        tap(target);
        EXPECT_EQ(container->read(navigation::homeTabProvider),
                  navigation::tabIndex(navigation::HomeTab::financials));
        EXPECT_EQ(topPage(), before);
    }
}

// At rest the dashboard is quiet: a rebuild that words nothing new is not heard by the view, and
// a hidden tab words nothing until it is shown again, when it catches up.
TEST_F(DashboardScreenTest, ARebuildWithNothingNewAndAHiddenTabAreQuiet) {
    sim->addRow(u"/ip/hotspot/user"_s, {{u"name"_s, u"u1"_s}, {u"profile"_s, u"default"_s}});
    DashboardController &dash = open();
    ASSERT_TRUE(test::waitUntil([&] { return connected() && dash.users().value(u"phase"_s) == u"ready"_s; }));
    auto allUsers = [&] {
        return dash.users().value(u"counters"_s).toList().value(0).toMap().value(u"value"_s);
    };
    ASSERT_EQ(allUsers(), 1);
    int heard = 0;
    QObject::connect(&dash, &DashboardController::changed, [&heard] { ++heard; });
    Q_EMIT theme::Theme::instance().changed();
    EXPECT_EQ(heard, 0) << "a rebuild with the same figures";

    screen->setProperty("tabActive", false);
    EXPECT_FALSE(dash.active());
    sim->addRow(u"/ip/hotspot/user"_s, {{u"name"_s, u"u2"_s}, {u"profile"_s, u"default"_s}});
    dash.retryUsers();
    ASSERT_TRUE(test::waitUntil([&] {
        const auto &users = container->read(hotspot::hotspotUsersProvider);
        return users.value() && users.value()->users().size() == 2;
    }));
    EXPECT_EQ(heard, 0) << "a hidden tab";
    EXPECT_EQ(allUsers(), 1);
    screen->setProperty("tabActive", true);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(allUsers(), 2);
}
