#include "features/dashboard/dashboard_alerts.h"
#include "features/dashboard/quick_tiles.h"
#include "features/dashboard/screen/dashboard_cards.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::dashboard;
using namespace Qt::StringLiterals;
using router_status::SystemStatus;

namespace {

SystemStatus withResource(qint64 cpu, qint64 usedPermille) {
    SystemStatus status;
    status.connected = true;
    status.updatedAt = QDateTime::currentDateTime();
    mikrotik::RouterResource resource;
    resource.cpuLoad = cpu;
    resource.totalMemory = 1000;
    resource.freeMemory = 1000 - usedPermille;
    status.resource = resource;
    return status;
}

QStringList titles(const QList<AlertItem> &alerts) {
    QStringList list;
    for (const AlertItem &alert : alerts) {
        list << alert.title + (alert.critical ? u"!"_s : QString());
    }
    return list;
}

QStringList tileIds(const QList<QuickAction> &tiles) {
    QStringList list;
    for (const QuickAction &tile : tiles) {
        list << tile.id;
    }
    return list;
}

cloud::AppConfig loadedConfig(std::initializer_list<const char *> on) {
    cloud::AppConfig config;
    config.loaded = true;
    for (const char *key : on) {
        config.features.insert(QString::fromLatin1(key), true);
    }
    return config;
}

cloud::AccountProfile member(bool guest) {
    cloud::AccountProfile profile;
    profile.uid = u"u1"_s;
    profile.guest = guest;
    return profile;
}

} // namespace

TEST(DashboardAlerts, LoadThresholdsAndTheirSeverity) {
    struct Case {
        qint64 cpu;
        qint64 usedPermille;
        QStringList expected;
        QString memoryDetail;
    };
    const Case cases[] = {
        {84, 849, {}, {}},
        {85, 849, {u"حمل المعالج مرتفع!"_s}, {}},
        {84, 850, {u"الذاكرة شبه ممتلئة"_s}, u"85%"_s},
        {92, 950, {u"حمل المعالج مرتفع!"_s, u"الذاكرة شبه ممتلئة!"_s}, u"95%"_s},
    };
    for (const Case &c : cases) {
        const QList<AlertItem> alerts = dashboardAlerts(withResource(c.cpu, c.usedPermille), {}, {});
        EXPECT_EQ(titles(alerts), c.expected) << c.cpu << " " << c.usedPermille;
        if (!c.memoryDetail.isEmpty()) {
            EXPECT_EQ(alerts.last().detail, c.memoryDetail);
        }
    }
    EXPECT_EQ(dashboardAlerts(withResource(92, 0), {}, {}).first().detail, u"92%"_s);
}

TEST(DashboardAlerts, OfflineOnlyForARealRouterThatHasBeenPolled) {
    SystemStatus lost;
    lost.displayName = u"10.0.0.1"_s;
    lost.updatedAt = QDateTime::currentDateTime();
    lost.lastError = u"انتهت مهلة الاتصال"_s;
    SystemStatus demo = lost;
    demo.isDemo = true;
    SystemStatus loading = lost;
    loading.settingsLoading = true;
    SystemStatus neverPolled = lost;
    neverPolled.updatedAt.reset();
    for (const SystemStatus &status : {demo, loading, neverPolled}) {
        EXPECT_TRUE(dashboardAlerts(status, {}, {}).isEmpty());
    }
    const QList<AlertItem> alerts = dashboardAlerts(lost, {}, {});
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first(), (AlertItem{u"الراوتر غير متصل"_s, u"انتهت مهلة الاتصال"_s, true, {}}));
}

TEST(DashboardAlerts, UnsyncedBatchesAndLowStockComeLastInOneAlertEach) {
    QList<cards::CardBatch> batches(4);
    batches[0].id = u"B3"_s;
    batches[1].id = u"B2"_s;
    batches[1].routerSynced = true;
    batches[2].id = u"B1"_s;
    batches[3].id = u"B0"_s;
    const QList<ProfileStock> low{{u"1h"_s, 0}, {u"week"_s, 7}};
    const QList<AlertItem> alerts = dashboardAlerts(withResource(90, 100), batches, low);
    ASSERT_EQ(titles(alerts), (QStringList{u"حمل المعالج مرتفع!"_s, u"دفعات غير متزامنة مع الراوتر"_s,
                                           u"مخزون الكروت منخفض"_s}));
    EXPECT_EQ(alerts[1].detail, u"B3، B1، B0"_s);
    EXPECT_EQ(alerts[2].detail, u"1h: 0، week: 7"_s);
    EXPECT_EQ(alerts[2].stocks, low);
    EXPECT_TRUE(alerts[1].stocks.isEmpty());
}

TEST(DashboardGreeting, ChangesAtFourAndAtNoon) {
    const std::pair<QTime, QString> cases[] = {
        {QTime(3, 59), u"مساء الخير"_s},
        {QTime(4, 0), u"صباح الخير"_s},
        {QTime(11, 59), u"صباح الخير"_s},
        {QTime(12, 0), u"مساء الخير"_s},
    };
    for (const auto &[time, greeting] : cases) {
        EXPECT_EQ(dashboardGreeting(QDateTime(QDate(2026, 5, 1), time)), greeting)
            << time.toString().toStdString();
    }
}

TEST(DashboardBody, UsersRightBeforeConnectionShareOneEntry) {
    auto kinds = [](const QStringList &sections, BodyConditions conditions = {}) {
        QStringList list;
        for (const BodyEntry &entry : bodyEntries(sections, conditions)) {
            list << entry.kind;
        }
        return list;
    };
    const QStringList all = cloud::visibleSections(cloud::HomeLayout());
    EXPECT_EQ(kinds(all), (QStringList{u"usersConnection"_s, u"notices"_s, u"stats"_s, u"resources"_s,
                                       u"support"_s, u"audit"_s, u"routerSetup"_s}));
    EXPECT_EQ(kinds({u"connection"_s, u"users"_s}), (QStringList{u"connection"_s, u"users"_s}));
    EXPECT_EQ(kinds({u"users"_s, u"stats"_s, u"connection"_s}),
              (QStringList{u"users"_s, u"stats"_s, u"connection"_s}));
    BodyConditions everything{.staff = true, .anyQuickTile = true, .anyAlert = true, .demoClient = true};
    EXPECT_EQ(kinds({u"quick"_s, u"admin"_s, u"alerts"_s, u"routerSetup"_s}, everything),
              (QStringList{u"quick"_s, u"admin"_s, u"alerts"_s}));
}

TEST(QuickTiles, EachSwitchAndTheAccountDecideWhichTilesShow) {
    const cloud::HomeLayout layout;
    const QStringList switched{u"routerHealth"_s, u"routerControls"_s, u"netQuality"_s, u"netFilter"_s};
    const QStringList memberOnly{u"factory"_s, u"antenna"_s, u"remote"_s};
    auto shown = [&](const cloud::AppConfig &config, std::optional<cloud::AccountProfile> profile) {
        return tileIds(quickActions(layout, config, profile, 0, false));
    };

    // While the configuration has not loaded, even a switch it holds reads off.
    cloud::AppConfig unloaded =
        loadedConfig({"router_health", "router_quick_controls", "net_quality", "site_block"});
    unloaded.loaded = false;
    const QStringList before = shown(unloaded, member(false));
    EXPECT_EQ(before.size(), 19);
    for (const QString &id : switched) {
        EXPECT_FALSE(before.contains(id)) << id.toStdString();
    }
    const QStringList all = shown(
        loadedConfig({"router_health", "router_quick_controls", "net_quality", "mac_block"}), member(false));
    EXPECT_EQ(all, cloud::allQuick(cloud::HomeLayout()));

    for (auto on :
         {std::initializer_list<const char *>{"site_block"}, {"mac_block"}, {"site_block", "mac_block"}}) {
        EXPECT_TRUE(shown(loadedConfig(on), member(false)).contains(u"netFilter"_s));
    }
    EXPECT_FALSE(shown(loadedConfig({"router_health"}), member(false)).contains(u"netFilter"_s));

    for (const std::optional<cloud::AccountProfile> &profile :
         {std::optional(member(true)), std::optional<cloud::AccountProfile>()}) {
        const QStringList tiles = shown(loadedConfig({}), profile);
        for (const QString &id : memberOnly) {
            EXPECT_FALSE(tiles.contains(id)) << id.toStdString();
        }
        EXPECT_TRUE(tiles.contains(u"vault"_s));
    }

    // Hiding every tile that is offered leaves none; unknown ids give none either.
    cloud::HomeLayout hidden;
    hidden.hiddenQuick = cloud::allQuick(cloud::HomeLayout());
    EXPECT_TRUE(quickActions(hidden, loadedConfig({}), member(false), 0, false).isEmpty());
    EXPECT_FALSE(tileTarget(u"nowhere"_s, layout).has_value());
}

TEST(QuickTiles, ShadesStopAtTheThirteenthAndColumnsStayBetweenThreeAndEight) {
    const QList<QuickAction> tiles =
        quickActions(cloud::HomeLayout(), loadedConfig({}), member(false), 5, false);
    EXPECT_EQ(tiles.first().position, 5);
    EXPECT_EQ(tiles.first().colour, QColor::fromHslF(214.0 / 360.0, 0.84, 0.26));
    EXPECT_NE(tiles[11].colour, tiles[12].colour);
    EXPECT_EQ(tiles[12].colour, tiles[13].colour);
    EXPECT_EQ(tiles[12].colour, tiles.last().colour);
    EXPECT_EQ(tileShade(40, false), QColor::fromHslF(214.0 / 360.0, 0.84 - 0.018 * 12, 0.26 + 0.02 * 12));
    // In the dark theme the shade is lightened to stay readable.
    EXPECT_GT(tileShade(0, true).lightnessF(), tileShade(0, false).lightnessF());

    const std::pair<double, int> widths[] = {{0, 3}, {400, 3}, {659, 3}, {660, 4}, {1000, 6}, {3000, 8}};
    for (const auto &[width, columns] : widths) {
        EXPECT_EQ(quickColumns(width), columns) << width;
    }
}

TEST(QuickTiles, ScreensStillToComeOpenTheTitledPlaceholder) {
    cloud::HomeLayout layout;
    layout.labels.insert(u"q.radar"_s, u"المتصلون"_s);
    const TileTarget radar = *tileTarget(u"radar"_s, layout);
    EXPECT_EQ(radar, placeholderTarget(u"المتصلون"_s, u"radar"_s));
    EXPECT_EQ(radar.toMap().value(u"route"_s), u"qrc:/Tavix/UiKit/PlaceholderPage.qml"_s);
    EXPECT_EQ(tileTarget(u"users"_s, layout)->properties.value(u"initialFilter"_s), u"all"_s);
    EXPECT_EQ(tileTarget(u"account"_s, layout)->kind, TileTarget::Kind::Tab);
    EXPECT_EQ(tileTarget(u"refresh"_s, layout)->sheet, u"openRouterRefreshSheet"_s);
}

TEST(DashboardCards, TheConnectionCardFollowsTheStatus) {
    SystemStatus status = withResource(10, 500);
    status.displayName = u"10.0.0.1"_s;
    status.identity = u"Core"_s;
    status.mode = u"API"_s;
    status.resource->version = u"7.14"_s;
    status.resource->boardName = u"hAP ax2"_s;
    status.resource->uptime = u"1d2h"_s;
    ConnectionCard card = connectionCard(status);
    EXPECT_EQ(card.title, u"Core (10.0.0.1)"_s);
    EXPECT_EQ(card.pillText, u"متصل عبر API"_s);
    EXPECT_TRUE(card.pillLive);
    EXPECT_TRUE(card.detail.startsWith(u"RouterOS 7.14 • hAP ax2 • يعمل منذ "_s));
    EXPECT_EQ(card.updatedPrefix, u"آخر تحديث "_s);

    status.connected = false;
    status.lastError = u"انتهت المهلة"_s;
    card = connectionCard(status);
    EXPECT_EQ(card.accent, ConnectionCard::Accent::Offline);
    EXPECT_EQ(card.pillText, u"غير متصل"_s);
    EXPECT_EQ(card.detail, u"انتهت المهلة"_s);
    EXPECT_EQ(card.updatedPrefix, u"آخر محاولة "_s);

    SystemStatus demo;
    demo.isDemo = true;
    demo.displayName = u"Demo"_s;
    demo.identity = u"Core"_s;
    demo.updatedAt = QDateTime::currentDateTime();
    card = connectionCard(demo);
    EXPECT_EQ(card.title, u"Demo"_s);
    EXPECT_EQ(card.detail, u"جارٍ الاتصال…"_s);
    EXPECT_TRUE(card.demoPill);
    EXPECT_FALSE(card.updatedAt.has_value());
}

TEST(DashboardCards, GaugesShowTheLastThirtySamplesAndTheDiskOnlyWhenThereIsOne) {
    SystemStatus status = withResource(60, 850);
    for (int i = 0; i < 60; ++i) {
        status.history.append({i, 0.5});
    }
    QList<Gauge> gauges = resourceGauges(status);
    ASSERT_EQ(gauges.size(), 2);
    EXPECT_EQ(gauges[0].bars.size(), gaugeBars);
    EXPECT_DOUBLE_EQ(gauges[0].bars.first(), 0.30);
    EXPECT_EQ(gauges[0].level, Gauge::Level::Caution);
    EXPECT_EQ(gauges[1].level, Gauge::Level::High);
    EXPECT_EQ(gauges[0].valueText, u"60%"_s);

    status.resource->totalHddSpace = 1024 * 1024;
    status.resource->freeHddSpace = 256 * 1024;
    gauges = resourceGauges(status);
    ASSERT_EQ(gauges.size(), 3);
    EXPECT_EQ(gauges[2].valueText, u"768 KB / 1.0 MB"_s);
    EXPECT_TRUE(gauges[2].bars.isEmpty());
    EXPECT_EQ(gaugeLevel(0.5999), Gauge::Level::Normal);

    SystemStatus none;
    EXPECT_EQ(resourceGauges(none)[0].valueText, u"—"_s);
}
