// The router tools' screens offscreen on the simulated router: the radar's actions with their
// questions and audit rows, the lock and the guest; the blocking cards; the quick controls.

#include "sim_fixture.h"

#include "core/cloud/account.h"
#include "features/router_tools/block_list_controller.h"
#include "features/router_tools/quick_controls_controller.h"
#include "features/router_tools/radar_controller.h"
#include "features/router_tools/radar_screen_controller.h"

#include <QQmlProperty>
#include <QSignalSpy>

using namespace tavix;
using namespace Qt::StringLiterals;
using namespace tavix::router_tools;
using namespace std::chrono_literals;
using mikrotik::TextRow;

namespace {

class RadarScreenTest : public test::SimScreenTest {
protected:
    void SetUp() override {
        SimScreenTest::SetUp();
        sim.addRow(u"/ip/hotspot/active"_s, {{u"user"_s, u"u1"_s}, {u"address"_s, u"10.5.50.2"_s},
                                             {u"mac-address"_s, u"A4:5E:60:11:22:33"_s}, {u"uptime"_s, u"1h"_s},
                                             {u"bytes-in"_s, u"1000"_s}, {u"bytes-out"_s, u"5000"_s}});
        sim.addRow(u"/ip/hotspot/active"_s, {{u"user"_s, u"u2"_s}, {u"address"_s, u"10.5.50.3"_s},
                                             {u"mac-address"_s, u"AA:00:00:00:00:02"_s}, {u"uptime"_s, u"5m"_s}});
        sim.addRow(u"/ip/dhcp-server/lease"_s, {{u"mac-address"_s, u"a4:5e:60:11:22:33"_s}, {u"host-name"_s, u"Galaxy-A54"_s}});
        sim.addRow(u"/ip/dhcp-server/lease"_s, {{u"mac-address"_s, u"a4:5e:60:11:22:33"_s}, {u"host-name"_s, u"iPhone"_s}});
        sim.addRow(u"/ip/hotspot/cookie"_s, {{u"mac-address"_s, u"A4:5E:60:11:22:33"_s}, {u"user"_s, u"u1"_s}});
        sim.addRow(u"/ip/hotspot"_s, {{u"name"_s, u"hs1"_s}, {u"interface"_s, u"bridge-hs"_s}});
        cardsInVault({u"u1"_s});
    }
    void cardsInVault(const QStringList &users) { test::insertCards(vault, db(), clock->now(), users); }
    RadarScreenController *radar() {
        return QQmlProperty::read(screen->view->rootObject(), u"controller"_s).value<RadarScreenController *>();
    }
    void openRadar() {
        open("qrc:/Tavix/RouterTools/RadarScreen.qml");
        ASSERT_TRUE(test::waitUntil([&] { return radar()->count() == 2; }));
    }
    QString idOf(const QString &user) {
        for (const TextRow &row : sim.menu(u"/ip/hotspot/active"_s)) {
            if (row.value(u"user"_s) == user) {
                return row.value(u".id"_s);
            }
        }
        return {};
    }
    QQuickItem *tile(const QString &user) {
        return item(u"userTile_"_s + idOf(user));
    }
};

TEST_F(RadarScreenTest, SwipeAndLongPressAskThenActAndAudit) {
    switches({});
    openRadar();
    EXPECT_EQ(radar()->countPill(), u"2 متصل الآن"_s);
    EXPECT_EQ(radar()->statusText(), u"مباشر"_s);
    ASSERT_NE(tile(u"u1"_s), nullptr);
    // A long press resets the MAC cookie of the device.
    radar()->resetCookie(idOf(u"u1"_s));
    EXPECT_TRUE(questionText().startsWith(u"إعادة تعيين MAC Cookie؟ / سيُحذف الكوكي المرتبط بـ A4:5E:60:11:22:33"_s));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(test::waitUntil([&] { return audit().size() == 1; }));
    EXPECT_EQ(audit().last(), u"router|A4:5E:60:11:22:33|{\"action\":\"reset-mac-cookie\",\"removed\":1}"_s);
    EXPECT_TRUE(sim.menu(u"/ip/hotspot/cookie"_s).isEmpty());

    // The swipe asks; "إلغاء" changes nothing and the tile springs back.
    tile(u"u1"_s)->setProperty("offset", 200);
    QMetaObject::invokeMethod(tile(u"u1"_s), "swipe");
    EXPECT_TRUE(inTree(tile(u"u1"_s), u"swipeBackground"_s)->isVisible());
    ASSERT_TRUE(answer(false));
    ASSERT_TRUE(test::waitUntil([&] { return tile(u"u1"_s)->property("offset").toReal() == 0; }));
    EXPECT_EQ(received(u"/ip/hotspot/active/remove"_s), 0);
    QMetaObject::invokeMethod(tile(u"u1"_s), "swipe");
    EXPECT_EQ(questionText(), u"فصل u1؟ / سيُفصل المستخدم فوراً ويمكنه إعادة الدخول."_s);
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(test::waitUntil([&] { return radar()->count() == 1; }));
    EXPECT_EQ(audit().last(), u"router|u1|{\"action\":\"disconnect\",\"mac\":\"A4:5E:60:11:22:33\"}"_s);

    // Without the switch there is no permanent block.
    EXPECT_FALSE(radar()->macBlockOn());
    test::waitFor(radar()->runBlock(idOf(u"u2"_s)));
    EXPECT_FALSE(questionShown());
}

TEST_F(RadarScreenTest, ABlockThenDisconnectsAndOnlyASuccessfulOneIsAudited) {
    switches({"mac_block"});
    openRadar();
    // A refused block writes no audit row.
    sim.script(u"/ip/hotspot/ip-binding/add"_s, routersim::Behaviour::trapWith(u"invalid value for argument mac-address"_s).once());
    radar()->blockSession(idOf(u"u1"_s));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(test::waitUntil([&] {
        return ui_kit::AppSnack::instance().visible() && ui_kit::AppSnack::instance().kind() == ui_kit::SnackKind::Error;
    }));
    EXPECT_TRUE(audit().isEmpty());
    EXPECT_EQ(received(u"/ip/hotspot/active/remove"_s), 0);

    radar()->blockSession(idOf(u"u1"_s));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(test::waitUntil([&] { return audit().size() == 1; }));
    EXPECT_EQ(audit().first(), u"router|A4:5E:60:11:22:33|{\"action\":\"mac-block\",\"user\":\"u1\"}"_s);
    EXPECT_EQ(sim.menu(u"/ip/hotspot/ip-binding"_s).value(0).value(u"comment"_s), u"ZRQ:mac-block u1"_s);
    EXPECT_EQ(received(u"/ip/hotspot/active/remove"_s), 1);

    // The TTL switch sets the rule and audits it.
    EXPECT_EQ(radar()->ttlPill(), u"لا توجد قاعدة"_s);
    test::waitFor(radar()->runTtl(true));
    ASSERT_TRUE(test::waitUntil([&] { return radar()->ttlPill() == u"قاعدة TTL مفعّلة"_s; }));
    EXPECT_EQ(audit().last(), u"router|ttl-rule|{\"enabled\":true}"_s);
}

TEST_F(RadarScreenTest, LockedActionsAreDeadButTheBatchOpens) {
    switches({"mac_block"});
    openRadar();
    lock();
    ASSERT_TRUE(test::waitUntil([&] { return radar()->locked(); }));
    EXPECT_FALSE(radar()->ttlSwitchEnabled());
    EXPECT_TRUE(shows(u"ttlLockPill"_s));
    const int before = int(sim.received().size());
    radar()->disconnectSession(idOf(u"u1"_s));
    radar()->resetCookie(idOf(u"u1"_s));
    radar()->blockSession(idOf(u"u1"_s));
    test::waitFor(QCoro::sleepFor(100ms));
    EXPECT_FALSE(questionShown());
    QSignalSpy batch(radar(), &RadarScreenController::batchRequested);
    radar()->openBatch(idOf(u"u1"_s));
    ASSERT_EQ(batch.size(), 1);
    EXPECT_EQ(batch.first(), (QVariantList{u"B1"_s, u"MO-u1"_s, u"u1"_s}));
    EXPECT_EQ(int(sim.received().size()), before);
}

TEST_F(RadarScreenTest, AGuestGetsThePromptAndTheTileSpringsBack) {
    switches({});
    openRadar();
    int prompts = 0;
    container->setState(cloud::guestUpgradePromptProvider, std::function<void()>([&prompts] { ++prompts; }));
    account->signInAsGuest();
    QSignalSpy back(radar(), &RadarScreenController::springBack);
    test::waitFor(radar()->runDisconnect(idOf(u"u1"_s)));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(back.size(), 1);
    EXPECT_FALSE(questionShown());
}

TEST_F(RadarScreenTest, AFailedRefreshAfterDataKeepsTheTilesAndStops) {
    switches({});
    openRadar();
    EXPECT_TRUE(radar()->tiles()->rows().value(0).value(u"suspect"_s).toBool());
    sim.script(u"/ip/hotspot/active/print"_s, routersim::Behaviour::trapWith(u"not enough permissions"_s).once());
    test::waitFor(radar()->refreshNow());
    EXPECT_EQ(radar()->statusText(), u"متوقف"_s);
    EXPECT_TRUE(radar()->staleText().startsWith(u"غير متصل — تُعرض آخر بيانات: "_s));
    EXPECT_EQ(radar()->tiles()->count(), 2);
    test::waitFor(radar()->refreshNow());
    EXPECT_EQ(radar()->statusText(), u"مباشر"_s);
    EXPECT_TRUE(radar()->staleText().isEmpty());
    // No session matches: the count stays.
    radar()->setQuery(u"zzz"_s);
    EXPECT_EQ(radar()->emptyTitle(), u"لا نتائج مطابقة"_s);
    EXPECT_EQ(radar()->countPill(), u"2 متصل الآن"_s);
}

class BlockingTest : public test::SimScreenTest {
protected:
    BlockListController *card(const char *name) {
        QQuickItem *item = nullptr;
        test::waitUntil([&] { return (item = screen->find(name)) != nullptr; });
        return item ? QQmlProperty::read(item, u"controller"_s).value<BlockListController *>() : nullptr;
    }
};

TEST_F(BlockingTest, SitesAreAddedAsTypedAndListedBare) {
    switches({"site_block"});
    open("qrc:/Tavix/RouterTools/NetFilterScreen.qml");
    BlockListController *sites = card("siteBlockCard");
    ASSERT_NE(sites, nullptr);
    EXPECT_EQ(screen->find("macBlockCard"), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return sites->listState() == u"ready"_s; }));
    sites->setText(u" https://www. Example.com/path "_s);
    EXPECT_EQ(sites->text(), u"https://www.Example.com/path"_s);
    test::waitFor(sites->runAdd());
    EXPECT_EQ(snack(), u"تم حظر https://www.Example.com/path"_s);
    EXPECT_TRUE(sites->text().isEmpty());
    EXPECT_EQ(sites->rows().value(0).toMap().value(u"title"_s), u"example.com"_s);

    sites->setText(u"localhost"_s);
    test::waitFor(sites->runAdd());
    EXPECT_TRUE(snack().startsWith(u"نطاق غير صالح"_s)) << snack().toStdString();
    EXPECT_EQ(sites->text(), u"localhost"_s);
    EXPECT_TRUE(audit().isEmpty());
}

TEST_F(BlockingTest, DevicesAskFirstAndARadarBlockShowsItsComment) {
    switches({"mac_block"});
    sim.addRow(u"/ip/hotspot/ip-binding"_s, {{u"mac-address"_s, u"A4:5E:60:11:22:33"_s}, {u"type"_s, u"blocked"_s},
                                             {u"comment"_s, u"ZRQ:mac-block u1"_s}});
    open("qrc:/Tavix/RouterTools/NetFilterScreen.qml");
    EXPECT_EQ(screen->find("siteBlockCard"), nullptr);
    BlockListController *devices = card("macBlockCard");
    ASSERT_NE(devices, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return devices->listState() == u"ready"_s; }));
    EXPECT_EQ(devices->rows().value(0).toMap().value(u"subtitle"_s), u"ZRQ:mac-block u1"_s);
    // An empty field opens no question.
    devices->add();
    test::waitFor(QCoro::sleepFor(50ms));
    EXPECT_FALSE(questionShown());
    devices->setText(u"aa:bb:cc:dd:ee:ff"_s);
    devices->add();
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(test::waitUntil([&] { return devices->rows().size() == 2; }));
    EXPECT_EQ(snack(), u"تم حظر الجهاز"_s);
    EXPECT_EQ(devices->rows().value(1).toMap().value(u"title"_s), u"AA:BB:CC:DD:EE:FF"_s);
    devices->remove(u"AA:BB:CC:DD:EE:FF"_s);
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(test::waitUntil([&] { return devices->rows().size() == 1; }));
    EXPECT_TRUE(audit().isEmpty());
}

TEST_F(BlockingTest, BothSwitchesOffShowTheNoticeOnly) {
    switches({"site_block", "mac_block"}, false);
    open("qrc:/Tavix/RouterTools/NetFilterScreen.qml");
    EXPECT_TRUE(screen->shows("featureOff"));
    EXPECT_EQ(screen->find("siteBlockCard"), nullptr);
}

class QuickControlsTest : public test::SimScreenTest {
protected:
    QuickControlsController *controls() {
        return QQmlProperty::read(screen->view->rootObject(), u"controller"_s).value<QuickControlsController *>();
    }
    void openControls() {
        open("qrc:/Tavix/RouterTools/RouterQuickControlsScreen.qml");
        ASSERT_TRUE(test::waitUntil([&] { return !controls()->loading(); }));
    }
};

TEST_F(QuickControlsTest, TheNoticeShowsWhileTheSwitchIsOffOrNotLoaded) {
    for (const bool loaded : {true, false}) {
        switches(loaded ? std::initializer_list<const char *>{} : std::initializer_list<const char *>{"router_quick_controls"},
                 loaded);
        open("qrc:/Tavix/RouterTools/RouterQuickControlsScreen.qml");
        EXPECT_TRUE(screen->shows("featureOff")) << loaded;
        EXPECT_FALSE(screen->shows("internetButton")) << loaded;
    }
}

TEST_F(QuickControlsTest, ACutShowsCutAndALockedOneShowsTheLockTextAndReadsAgain) {
    switches({"router_quick_controls"});
    openControls();
    EXPECT_EQ(controls()->internetPill(), u"يعمل"_s);
    controls()->toggleInternet();
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(test::waitUntil([&] { return controls()->internetPill() == u"مقطوع الآن"_s; }));
    EXPECT_EQ(snack(), u"تم: قطع الإنترنت العام"_s);
    EXPECT_EQ(controls()->internetButton(), u"إعادة الإنترنت العام"_s);

    lock();
    const int reads = received(u"/ip/firewall/filter/print"_s);
    controls()->toggleInternet();
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(test::waitUntil([&] { return received(u"/ip/firewall/filter/print"_s) > reads && controls()->busy().isEmpty(); }));
    EXPECT_EQ(snack(), u"قفل الطوارئ مفعّل — العملية \"إعادة الإنترنت العام\" موقوفة"_s);
    EXPECT_EQ(controls()->internetPill(), u"مقطوع الآن"_s);
}

class UnreachableControls : public QuickControlsTest {
protected:
    void SetUp() override {
        unreachable = true;
        QuickControlsTest::SetUp();
    }
};

TEST_F(UnreachableControls, AnUnreachableRouterEndsWithWorking) {
    switches({"router_quick_controls"});
    openControls();
    EXPECT_EQ(controls()->internetPill(), u"يعمل"_s);
    EXPECT_FALSE(controls()->blockedState().has_value());
    EXPECT_TRUE(screen->shows("internetPill"));
}

} // namespace
