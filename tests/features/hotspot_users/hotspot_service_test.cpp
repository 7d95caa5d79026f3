// The service on a real SQLite file, against the simulated router over the API on loopback (and
// the in-memory router where only the requests matter).

#include "core/cloud/app_config.h"
#include "core/db/app_database.h"
#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"
#include "features/hotspot_users/hotspot_users_providers.h"
#include "features/hotspot_users/hotspot_users_service.h"
#include "features/notifications/notification_service.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"
#include "router_sim.h"
#include "sim_router_fixture.h"
#include "support/private_bus.h"
#include "support/recording_notification_server.h"
#include "support/wait.h"

#include <QDBusConnection>
#include <QDBusContext>

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::hotspot;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using cards::CardStatus;
using mikrotik::TextRow;
using mikrotik::test::InMemoryMikroTikClient;

namespace {

constexpr std::chrono::seconds slow{60};
const QString userMenu = u"/ip/hotspot/user"_s;
const QString activeMenu = u"/ip/hotspot/active"_s;
const QString marker = u"new@vuvazuv.net"_s;

class HotspotServiceTest : public test::SimRouterTest {
protected:
    std::shared_ptr<HotspotUsersService> service() { return read(hotspotUsersServiceProvider); }

    void routerUser(const QString &name, TextRow extra = {}) {
        extra.insert(u"name"_s, name);
        if (!extra.contains(u"profile"_s)) {
            extra.insert(u"profile"_s, u"day"_s);
        }
        sim.addRow(userMenu, extra);
    }
    void routerSession(const QString &name, const QString &mac = u"AA:00"_s) {
        sim.addRow(activeMenu, TextRow{{u"user"_s, name}, {u"mac-address"_s, mac}, {u"address"_s, u"10.5.50.2"_s}});
    }
    QStringList routerNames() {
        QStringList names;
        for (const TextRow &row : sim.menu(userMenu)) {
            names << row.value(u"name"_s);
        }
        return names;
    }

    // A batch of the active router with one card per (name, status).
    void vault(const QString &batchId, const QList<std::pair<QString, CardStatus>> &cardsOf, double price = 10) {
        cards::CardBatch batch;
        batch.id = batchId;
        batch.createdAt = clock->now();
        batch.cardCount = cardsOf.size();
        batch.profile = u"day"_s;
        batch.unitPrice = price;
        batch.templateId = u"classic"_s;
        batch.settingsJson = u"{}"_s;
        batch.routerSynced = true;
        batch.timeMode = CardTimeMode::Continuous;
        batch.validitySeconds = 86400;
        QList<cards::HotspotCard> cardList;
        for (const auto &[name, status] : cardsOf) {
            cards::HotspotCard card;
            card.id = u"MO-"_s + name;
            card.serial = ++m_serial;
            card.batchId = batchId;
            card.username = name;
            card.password = u"pw"_s;
            card.profile = u"day"_s;
            card.status = status;
            card.createdAt = clock->now();
            card.updatedAt = clock->now();
            cardList << card;
        }
        std::shared_ptr<cards::CardsRepository> store = read(cards::cardsRepositoryProvider);
        batch.routerId = test::waitFor(store->activeRouterId(), slow);
        auto work = [store, batch, cardList](db::Transaction txn) -> QCoro::Task<> {
            co_await store->insertBatchWithCards(batch, cardList, txn);
        };
        test::waitFor(db()->transaction(std::move(work)), slow);
    }
    QStringList statuses() { return rows(u"SELECT username, status FROM cards ORDER BY username"_s); }
    QStringList usageRows() {
        return rows(u"SELECT batch_id, card_count, amount FROM transactions WHERE type = 'usage' ORDER BY id"_s);
    }
    QStringList audits(const QString &entity) {
        return rows(u"SELECT details_json FROM audit_log WHERE entity_id = ? ORDER BY id"_s, {entity});
    }

private:
    qint64 m_serial = 0;
};

// Own users of a VuvaZuv batch: the minutes in the comment, the marker address as e-mail.
TextRow own(TextRow extra = {}) {
    extra.insert(u"comment"_s, extra.value(u"comment"_s, u"1440"_s));
    extra.insert(u"email"_s, extra.value(u"email"_s, marker));
    return extra;
}

TEST_F(HotspotServiceTest, ASyncMovesCardsAndBooksUsageInOneRun) {
    vault(u"B1"_s, {{u"sold1"_s, CardStatus::Sold},
                    {u"gen1"_s, CardStatus::Generated},
                    {u"prn1"_s, CardStatus::Printed},
                    {u"idle1"_s, CardStatus::Sold},
                    {u"gone1"_s, CardStatus::Generated}});
    routerUser(u"sold1"_s, own({{u"uptime"_s, u"5m"_s}}));
    const QString past = QString::number(clock->now().toSecsSinceEpoch() - 60);
    routerUser(u"gen1"_s, own({{u"comment"_s, u"1440 ZQE="_s + past}}));
    routerUser(u"prn1"_s, own({{u"uptime"_s, u"1h"_s}, {u"limit-uptime"_s, u"1h"_s}}));
    routerUser(u"idle1"_s, own());
    routerUser(u"stranger"_s, {{u"comment"_s, u"vip"_s}});

    const HotspotSyncReport report = test::waitFor(service()->syncWithVault(), slow);
    EXPECT_EQ(report.routerUsers, 5);
    EXPECT_EQ(report.active, 1);
    EXPECT_EQ(report.used, 1);
    EXPECT_EQ(report.expired, 1);
    EXPECT_EQ(report.outside, 1);
    EXPECT_EQ(report.missing, 1);
    EXPECT_EQ(report.conflicts, 0);
    EXPECT_EQ(statuses(), (QStringList{u"gen1|expired"_s, u"gone1|generated"_s, u"idle1|sold"_s, u"prn1|used"_s,
                                       u"sold1|active"_s}));
    // sold1 and prn1 came into use; gen1 went straight to expired and earns nothing.
    EXPECT_EQ(usageRows(), QStringList{u"B1|2|20"_s});
    EXPECT_EQ(audits(u"hotspot-users-sync"_s).size(), 1);

    const HotspotSyncReport again = test::waitFor(service()->syncWithVault(), slow);
    EXPECT_EQ(again.active + again.used + again.expired, 0);
    EXPECT_EQ(usageRows().size(), 1);
    EXPECT_EQ(audits(u"hotspot-users-sync"_s).size(), 2); // written also when nothing changed
}

TEST_F(HotspotServiceTest, AFailedRevenueBookingLeavesEveryStatusAsItWas) {
    vault(u"B1"_s, {{u"sold1"_s, CardStatus::Sold}, {u"gen1"_s, CardStatus::Generated}});
    routerUser(u"sold1"_s, own({{u"uptime"_s, u"5m"_s}}));
    routerUser(u"gen1"_s, own({{u"bytes-in"_s, u"100"_s}, {u"limit-bytes-total"_s, u"100"_s}}));
    run(u"CREATE TRIGGER refuse_usage BEFORE INSERT ON transactions BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);

    EXPECT_ANY_THROW(test::waitFor(service()->syncWithVault(), slow));
    EXPECT_EQ(statuses(), (QStringList{u"gen1|generated"_s, u"sold1|sold"_s}));
    EXPECT_EQ(usageRows(), QStringList{});
}

TEST_F(HotspotServiceTest, OverlappingSyncsShareOneRouterRead) {
    vault(u"B1"_s, {{u"sold1"_s, CardStatus::Sold}});
    routerUser(u"sold1"_s, own({{u"uptime"_s, u"5m"_s}}));
    sim.script(userMenu + u"/print"_s, routersim::Behaviour::answerAfter(100ms).once());
    std::shared_ptr<HotspotUsersService> users = service();
    auto first = users->syncWithVault();
    auto second = users->syncWithVault();
    const HotspotSyncReport a = test::waitFor(std::move(first), slow);
    const HotspotSyncReport b = test::waitFor(std::move(second), slow);
    EXPECT_EQ(a.active, 1);
    EXPECT_EQ(b.active, 1); // the same run's report
    EXPECT_EQ(sim.received(userMenu + u"/print"_s).size(), 1);
    EXPECT_EQ(usageRows().size(), 1);
}

TEST_F(HotspotServiceTest, DeleteCancelsCardsRemovesUsersKicksSessionsAndClearsTheQueue) {
    vault(u"B1"_s, {{u"sold1"_s, CardStatus::Sold}, {u"used1"_s, CardStatus::Used}});
    routerUser(u"sold1"_s, own());
    routerUser(u"used1"_s, own());
    routerUser(u"foreign"_s);
    routerUser(u"keep"_s);
    routerSession(u"sold1"_s);
    routerSession(u"keep"_s);
    const HotspotUsersSnapshot snapshot = test::waitFor(service()->load(), slow);
    QList<HotspotUserView> chosen;
    for (const HotspotUserView &view : snapshot.users()) {
        if (view.user().name != u"keep"_s) {
            chosen << view;
        }
    }

    const mikrotik::RemoveUsersReport report = test::waitFor(service()->deleteFromRouter(chosen), slow);
    EXPECT_EQ(report.removed.size(), 3);
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(routerNames(), QStringList{u"keep"_s});
    ASSERT_EQ(sim.menu(activeMenu).size(), 1);
    EXPECT_EQ(sim.menu(activeMenu).first().value(u"user"_s), u"keep"_s);
    EXPECT_EQ(statuses(), (QStringList{u"sold1|cancelled"_s, u"used1|used"_s}));
    EXPECT_EQ(rows(u"SELECT username FROM pending_router_removals"_s), QStringList{});
    const QStringList audited = audits(u"hotspot-users"_s);
    ASSERT_EQ(audited.size(), 1);
    EXPECT_TRUE(audited.first().contains(u"\"action\":\"delete-users\""_s)) << audited.first().toStdString();
    EXPECT_TRUE(audited.first().contains(u"\"removed\":3"_s));
}

TEST_F(HotspotServiceTest, ARemovalThatFailsInItsSecondSliceStopsAndSaysWhatWasDone) {
    QList<HotspotUserView> views;
    for (int i = 0; i < 450; ++i) {
        const QString name = u"u%1"_s.arg(i, 3, 10, QChar(u'0'));
        routerUser(name);
        mikrotik::RouterHotspotUser user;
        user.name = name;
        views << HotspotUserView(user, clock->now());
    }
    // Each slice of 200 goes out as four removals of 50; every removal after the first slice fails.
    sim.script(userMenu + u"/remove"_s, routersim::Behaviour::trapWith(u"busy"_s).afterFirst(4));
    QList<std::pair<int, int>> progress;
    const Progress told = [&progress](int done, int total) { progress << std::pair{done, total}; };

    const mikrotik::RemoveUsersReport report = test::waitFor(service()->deleteFromRouter(views, told), slow);
    EXPECT_EQ(report.removed.size(), 200);
    EXPECT_EQ(report.failed.size(), 250); // the failed slice and the one never sent
    EXPECT_TRUE(report.firstError);
    EXPECT_EQ(sim.received(userMenu + u"/remove"_s).size(), 8); // no slice twice, no third slice
    EXPECT_EQ(routerNames().size(), 250);
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{200, 450}, {400, 450}}));
    const QStringList audited = audits(u"hotspot-users"_s);
    ASSERT_EQ(audited.size(), 1);
    EXPECT_TRUE(audited.first().contains(u"\"failed\":250"_s)) << audited.first().toStdString();
    EXPECT_TRUE(audited.first().contains(u"\"removed\":200"_s));
}

TEST_F(HotspotServiceTest, AnImportOfForeignUsersMakesOneBatchPerProfile) {
    vault(u"B1"_s, {{u"known"_s, CardStatus::Sold}});
    routerUser(u"known"_s, own());
    routerUser(u"h2"_s, {{u"password"_s, u"p2"_s}, {u"profile"_s, u"hour"_s}, {u"limit-uptime"_s, u"1d"_s}, {u"comment"_s, u"15"_s}});
    routerUser(u"h1"_s, {{u"password"_s, u"p1"_s}, {u"profile"_s, u"hour"_s}, {u"limit-uptime"_s, u"24h"_s}});
    routerUser(u"h3"_s, {{u"password"_s, u"p3"_s}, {u"profile"_s, u"hour"_s}, {u"limit-uptime"_s, u"1d"_s}});
    routerUser(u"v1"_s, {{u"password"_s, u"pv"_s}, {u"profile"_s, u"vip"_s}, {u"comment"_s, u"1440"_s},
                         {u"email"_s, marker}, {u"uptime"_s, u"2m"_s}});
    const QStringList names{u"h1"_s, u"h2"_s, u"h3"_s, u"v1"_s, u"known"_s, u"absent"_s};
    const QHash<QString, double> prices{{u"vip"_s, 500}};

    const HotspotImportResult result = test::waitFor(service()->importToVault(names, u"im"_s, prices), slow);
    ASSERT_EQ(result.batchIds.size(), 2);
    EXPECT_EQ(result.imported, 4);
    EXPECT_EQ(result.skipped, 2);
    EXPECT_EQ(rows(u"SELECT profile, card_count, time_mode, limit_uptime, unit_price, origin, router_synced "
                   u"FROM batches WHERE origin = 'import' ORDER BY profile"_s),
              (QStringList{u"hour|3|usage|1d|15|import|1"_s, u"vip|1|continuous|NULL|500|import|1"_s}));
    EXPECT_EQ(rows(u"SELECT username, password, time_limit, price, status, substr(id, 1, 3) FROM cards "
                   u"WHERE username <> 'known' ORDER BY username"_s),
              (QStringList{u"h1|p1|1 يوم|15|generated|IM-"_s, u"h2|p2|1 يوم|15|generated|IM-"_s,
                           u"h3|p3|1 يوم|15|generated|IM-"_s, u"v1|pv|1 يوم|500|active|IM-"_s}));
    EXPECT_EQ(audits(result.batchIds.first()).size(), 1);
}

// ---- the in-memory router: caps, bulk stops, card-sharing notices --------------------------

class HotspotMemoryTest : public HotspotServiceTest {
protected:
    void SetUp() override {
        HotspotServiceTest::SetUp();
        current = memory;
    }
    HotspotUserView viewOf(const QString &name) {
        const HotspotUsersSnapshot snapshot = test::waitFor(service()->load(), slow);
        for (const HotspotUserView &view : snapshot.users()) {
            if (view.user().name == name) {
                return view;
            }
        }
        throw StateError(u"no user "_s + name);
    }
    mikrotik::RouterHotspotUser &add(const QString &name, const QString &comment, const QString &email = {},
                                     const QString &profile = u"day"_s) {
        mikrotik::RouterHotspotUser user;
        user.id = u"*"_s + name;
        user.name = name;
        user.comment = comment;
        user.email = email;
        user.profile = profile;
        memory->state.users << user;
        return memory->state.users.last();
    }
    std::optional<QString> limitOf(const QString &name) {
        for (const auto &user : memory->state.users) {
            if (user.name == name) {
                return user.limitUptime;
            }
        }
        return std::nullopt;
    }
    void profile(const QString &name, std::optional<qint64> shared) {
        mikrotik::HotspotProfileInfo info;
        info.name = name;
        info.sharedUsers = shared;
        memory->state.profiles << info;
    }

    std::shared_ptr<InMemoryMikroTikClient> memory = std::make_shared<InMemoryMikroTikClient>();
};

TEST_F(HotspotMemoryTest, RepairGivesEachMissingCapItsProfilesDevices) {
    profile(u"three"_s, 3);
    profile(u"two"_s, 2);
    profile(u"one"_s, 1);
    add(u"c3"_s, u"x ZQV=86400"_s, {}, u"three"_s);
    add(u"c1"_s, u"x ZQV=86400"_s, {}, u"one"_s);
    add(u"cu"_s, u"x ZQV=86400"_s, {}, u"unknown"_s);
    auto &started = add(u"vz"_s, u"120"_s, u"dec-16-2026----10-00-00---vz---1440@vuvazuv.net"_s, u"two"_s);
    started.uptime = u"50m"_s;
    const HotspotUsersSnapshot snapshot = test::waitFor(service()->load(), slow);

    const int repaired = test::waitFor(service()->repairUptimeCaps(snapshot.users()), slow);
    EXPECT_EQ(repaired, 4);
    EXPECT_EQ(limitOf(u"c3"_s), u"3d"_s);
    EXPECT_EQ(limitOf(u"c1"_s), u"1d"_s);
    EXPECT_EQ(limitOf(u"cu"_s), u"1d"_s);
    EXPECT_EQ(limitOf(u"vz"_s), u"4h50m"_s); // 50 min used + 2 × 120 min
    const QStringList audited = audits(u"hotspot-users"_s);
    ASSERT_EQ(audited.size(), 1);
    EXPECT_TRUE(audited.first().contains(u"repair-uptime-cap"_s));
}

TEST_F(HotspotMemoryTest, AStoppedRepairAuditsTheUsersItChanged) {
    for (int i = 0; i < 3; ++i) {
        add(u"c%1"_s.arg(i), u"x ZQV=3600"_s);
    }
    memory->failAfter(u"updateHotspotUser"_s, 1, std::make_exception_ptr(mikrotik::MikroTikException(u"مشغول"_s)));
    const HotspotUsersSnapshot snapshot = test::waitFor(service()->load(), slow);
    try {
        test::waitFor(service()->repairUptimeCaps(snapshot.users()), slow);
        FAIL() << "the repair went through";
    } catch (const BulkStoppedError &error) {
        EXPECT_EQ(error.done(), 1);
        EXPECT_EQ(error.message(), u"أُصلح زمن 1 من 3 مستخدم، ثم توقف: مشغول"_s);
    }
    EXPECT_EQ(memory->count(u"updateHotspotUser"_s), 2); // the failed write is not sent again
    const QStringList audited = audits(u"c0"_s);
    ASSERT_EQ(audited.size(), 1);
    EXPECT_TRUE(audited.first().contains(u"\"count\":1"_s));
}

TEST_F(HotspotMemoryTest, WrongCapsAreClearedOnlyWhenAskedAndRaisedForSharedVuvazuvCards) {
    profile(u"two"_s, 2);
    struct Row {
        QString name, comment, email, limit;
        bool clearedWhenAsked;
    };
    const std::vector<Row> rows{
        {u"plain"_s, u"1440 hall"_s, u"x@y.com"_s, u"1d"_s, true},
        {u"stamped"_s, u"1440 hall"_s, u"dec-16-2026----10-00-00---stamped---1440@vuvazuv.net"_s, u"1d"_s, false},
        {u"marked"_s, u"1440 ZQV=86400"_s, QString(), u"1d"_s, false},
        {u"other"_s, u"1440 hall"_s, QString(), u"2d"_s, false},
    };
    for (const Row &row : rows) {
        add(row.name, row.comment, row.email).limitUptime = row.limit;
    }
    add(u"shared"_s, u"1440"_s, marker, u"two"_s).limitUptime = u"1d"_s;

    const HotspotUsersSnapshot first = test::waitFor(service()->load(), slow);
    const WrongCapsFix kept = test::waitFor(service()->fixWrongCaps(first.users(), false), slow);
    EXPECT_EQ(kept, (WrongCapsFix{0, 1}));
    EXPECT_EQ(limitOf(u"plain"_s), u"1d"_s);
    EXPECT_EQ(limitOf(u"shared"_s), u"2d"_s); // 2 devices × 1440 minutes

    const HotspotUsersSnapshot second = test::waitFor(service()->load(), slow);
    const WrongCapsFix cleared = test::waitFor(service()->fixWrongCaps(second.users(), true), slow);
    EXPECT_EQ(cleared, (WrongCapsFix{1, 0}));
    for (const Row &row : rows) {
        EXPECT_EQ(limitOf(row.name), row.clearedWhenAsked ? u"00:00:00"_s : row.limit)
            << row.name.toStdString();
    }
}

TEST_F(HotspotMemoryTest, ExtensionsFollowTheKindOfCard) {
    const qint64 past = clock->now().toSecsSinceEpoch() - 3600;
    add(u"k3"_s, u"x ZQV=86400"_s).limitUptime = u"3d"_s;
    add(u"k250"_s, u"x ZQV=3600"_s).limitUptime = u"250h"_s;
    auto &ended = add(u"ended"_s, u"x ZQV=86400 ZQE="_s + QString::number(past));
    ended.disabled = true;
    add(u"window"_s, u"1440"_s, marker).limitUptime = u"2h"_s;
    add(u"plain"_s, u"hello"_s);
    std::shared_ptr<HotspotUsersService> users = service();

    test::waitFor(users->extendValidity(viewOf(u"k3"_s), std::chrono::hours(24)), slow);
    EXPECT_EQ(limitOf(u"k3"_s), u"6d"_s); // factor 3
    test::waitFor(users->extendValidity(viewOf(u"k250"_s), std::chrono::hours(1)), slow);
    EXPECT_EQ(limitOf(u"k250"_s), u"14d14h"_s); // 250 h + 100 × 1 h
    test::waitFor(users->extendValidity(viewOf(u"ended"_s), std::chrono::hours(2)), slow);
    const HotspotUserView extended = viewOf(u"ended"_s);
    EXPECT_FALSE(extended.user().disabled);
    EXPECT_EQ(extended.validityExpiresAt(), clock->now().addSecs(7200));
    test::waitFor(users->extendValidity(viewOf(u"window"_s), std::chrono::hours(2)), slow);
    EXPECT_EQ(limitOf(u"window"_s), u"4h"_s);
    EXPECT_EQ(viewOf(u"window"_s).user().comment, u"1440"_s);

    try {
        test::waitFor(users->extendValidity(viewOf(u"plain"_s), std::chrono::hours(1)), slow);
        FAIL() << "a user without a time limit was extended";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), u"هذا المستخدم بلا حد زمني على الراوتر (الزمن يديره البروفايل أو غير محدود)"_s);
    }
    EXPECT_THROW(test::waitFor(users->extendValidity(viewOf(u"k3"_s), std::chrono::seconds(0)), slow), ArgumentError);
}

TEST_F(HotspotMemoryTest, ADisableThatStopsPartWaySaysHowFarItGot) {
    for (int i = 0; i < 1200; ++i) {
        add(u"u%1"_s.arg(i), QString());
    }
    memory->failAfter(u"setHotspotUsersDisabled"_s, 3,
                      std::make_exception_ptr(mikrotik::MikroTikException(u"انقطع الاتصال"_s)));
    const HotspotUsersSnapshot snapshot = test::waitFor(service()->load(), slow);
    try {
        test::waitFor(service()->setDisabled(snapshot.users(), true), slow);
        FAIL() << "the disable went through";
    } catch (const BulkStoppedError &error) {
        EXPECT_EQ(error.message(), u"عُطّل 300 من 1200 مستخدم، ثم توقف: انقطع الاتصال"_s);
    }
    EXPECT_EQ(memory->count(u"setHotspotUsersDisabled"_s), 4);
    const QStringList audited = audits(u"hotspot-users"_s);
    ASSERT_EQ(audited.size(), 1);
    EXPECT_TRUE(audited.first().contains(u"\"count\":300"_s));
}

TEST_F(HotspotMemoryTest, ASharedCardIsAnnouncedOnceInHalfAnHour) {
    test::PrivateBus bus{u"hb"_s};
    test::RecordingNotificationServer server;
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address(), u"server"_s);
    ASSERT_TRUE(serverBus.registerService(u"org.freedesktop.Notifications"_s));
    ASSERT_TRUE(serverBus.registerObject(u"/org/freedesktop/Notifications"_s, &server, QDBusConnection::ExportAllSlots));
    container->overrideWithValue(notifications::notificationServiceProvider,
                                 std::shared_ptr<notifications::NotificationService>(
                                     std::make_shared<notifications::PlatformNotificationService>(
                                         QDBusConnection::connectToBus(bus.address(), u"app"_s), clock)));
    cloud::AppConfig config;
    config.loaded = true;
    config.features.insert(u"fraud_detection"_s, true);
    container->setState(cloud::appConfigProvider, config);
    add(u"shared"_s, u"1440"_s, marker);
    for (const QString &mac : {u"aa:01"_s, u"aa:02"_s}) {
        mikrotik::ActiveHotspotUser session;
        session.id = u"*"_s + mac;
        session.user = u"shared"_s;
        session.macAddress = mac;
        memory->state.active << session;
    }
    std::shared_ptr<HotspotUsersService> users = service();

    test::waitFor(users->syncWithVault(), slow);
    clock->advance(10min);
    test::waitFor(users->syncWithVault(), slow);
    EXPECT_EQ(server.bodies().size(), 1);
    clock->advance(21min); // 31 minutes after the notice
    test::waitFor(users->syncWithVault(), slow);
    EXPECT_EQ(server.bodies().size(), 2);
    EXPECT_EQ(server.bodies().first(), u"الكرت «shared» مستخدَم من 2 أجهزة في آنٍ واحد (AA:01، AA:02). قد يكون مُشارَكاً."_s);
    EXPECT_EQ(audits(u"card-sharing"_s).size(), 3);
    QDBusConnection::disconnectFromBus(u"server"_s);
    QDBusConnection::disconnectFromBus(u"app"_s);
}

} // namespace

