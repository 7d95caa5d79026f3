// The network quality bookkeeping and its stored outage log, the judgement of the internet on
// the simulated router, and the two live monitors on the test clock.

#include "radar_fixture.h"

#include "core/cloud/app_config.h"
#include "core/settings/settings_store.h"
#include "features/router_tools/internet_state.h"
#include "features/router_tools/live_health_controller.h"
#include "features/router_tools/monitor_colours.h"
#include "features/router_tools/net_quality.h"
#include "features/router_tools/net_quality_controller.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/mikrotik_exception.h"
#include "infrastructure/mikrotik/rest/router_os_rest_client.h"
#include "rest_server.h"
#include "router_sim.h"

using namespace tavix;
using namespace Qt::StringLiterals;
using namespace tavix::router_tools;
using namespace std::chrono_literals;

namespace {

// The router is marked as having answered (third field). Latency defaults to 20 ms and may be
// nullopt.
NetSample sampleAt(const QDateTime &time, bool online, std::optional<qint64> latency = 20) {
    return {time, latency, true, online};
}

// Samples come every 3 s at t0 to t0+12 s. Each 3 s gap is credited to the state of the sample
// that begins it. Two up gaps make 6000 of 12000 ms, which is 50 %. record() returns true only
// when the online state flips: at the first offline sample and at the return. The outage runs from
// the first offline sample, t0+6, to the next online one, t0+12.
TEST(NetQualityTracker, AvailabilityAndOutagesFollowTheSamples) {
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL);
    NetQualityTracker tracker(t0);
    // With no samples, availability reads as 100 %.
    EXPECT_EQ(tracker.uptimePercent(), 100.0); // nothing yet
    const bool online[] = {true, true, false, false, true};
    QList<bool> changed;
    for (int i = 0; i < 5; ++i) {
        changed << tracker.record(sampleAt(t0.addSecs(3 * i), online[i], 30));
    }
    EXPECT_EQ(changed, (QList<bool>{false, false, true, false, true}));
    EXPECT_EQ(tracker.totalMs(), 12000);
    EXPECT_EQ(tracker.upMs(), 6000);
    EXPECT_DOUBLE_EQ(tracker.uptimePercent(), 50.0);
    ASSERT_EQ(tracker.outages().size(), 1);
    EXPECT_EQ(tracker.outages()[0], (OutageRecord{t0.addSecs(6), t0.addSecs(12)}));
    // Offline samples draw 0 even when the router answered.
    EXPECT_EQ(tracker.latencyHistory(), (QList<double>{30, 30, 0, 0, 30}));

    // A 45 s gap counts nowhere.
    tracker.record(sampleAt(t0.addSecs(57), false));
    // A 45 s gap between samples adds nothing to the total. The offline sample still opens a new
    // outage, listed ahead of the closed one.
    EXPECT_EQ(tracker.totalMs(), 12000);
    EXPECT_TRUE(tracker.openOutage().has_value());
    EXPECT_EQ(tracker.outages().first().end, std::nullopt); // the open one first

    // A first sample that is offline opens an outage and gives 0 %.
    NetQualityTracker fresh(t0);
    // A lone offline sample flips the state at once, and it makes availability 0 % even with no
    // time counted.
    EXPECT_TRUE(fresh.record({t0, std::nullopt, false, false}));
    EXPECT_EQ(fresh.uptimePercent(), 0.0);

    // Caps: 60 latency points, 100 finished outages (stored history in front, open ones dropped).
    NetQualityTracker capped(t0);
    // Latencies 0 to 60 go in. Only the newest 60 are kept, so the 0 is dropped and the list
    // starts at 1.
    for (int i = 0; i < 61; ++i) {
        capped.record(sampleAt(t0.addSecs(i), true, i));
    }
    EXPECT_EQ(capped.latencyHistory().size(), 60);
    EXPECT_EQ(capped.latencyHistory().first(), 1);
    QList<OutageRecord> stored;
    // These are 101 closed records stored oldest first, plus one open record. addHistory drops the
    // open one and keeps the newest 100, so the record starting at t0−1000 s is cut and the oldest
    // kept starts at t0−999 s.
    for (int i = 0; i < 101; ++i) {
        stored << OutageRecord{t0.addSecs(-1000 + i), t0.addSecs(-999 + i)};
    }
    stored << OutageRecord{t0, std::nullopt};
    capped.addHistory(stored);
    EXPECT_EQ(capped.closedCount(), 100);
    EXPECT_EQ(capped.snapshotForStorage().first().start, t0.addSecs(-999));
}

TEST(NetQualityTexts, AvailabilityAndProcessorColours) {
    // The value is rounded to one decimal. 99.96 becomes 100.0 and shows as "100%"; 99.94 keeps
    // its decimal as "99.9%", and so does 50 as "50.0%".
    EXPECT_EQ(NetQualityController::availabilityTextOf(99.96), u"100%"_s);
    EXPECT_EQ(NetQualityController::availabilityTextOf(99.94), u"99.9%"_s);
    EXPECT_EQ(NetQualityController::availabilityTextOf(50), u"50.0%"_s);
    // For availability, 99 is good, 90 is still a warning and 89.9 is bad. For the processor, 84
    // is neutral and 85 is bad.
    EXPECT_EQ(NetQualityController::availabilityColorOf(99), monitor::good);
    EXPECT_EQ(NetQualityController::availabilityColorOf(90), monitor::warning);
    EXPECT_EQ(NetQualityController::availabilityColorOf(89.9), monitor::bad);
    EXPECT_EQ(LiveHealthController::cpuColorOf(84), monitor::neutral);
    EXPECT_EQ(LiveHealthController::cpuColorOf(85), monitor::bad);
}

TEST(OutageLog, UnreadableValuesLoadEmptyAndBadElementsAreSkipped) {
    // Anything that is not a JSON array decodes empty. Inside an array, an element is kept only if
    // it is an object with a usable numeric "s". A missing "e" leaves the outage open. 1e300
    // cannot be a date, so that element is skipped.
    const std::pair<const char *, int> cases[] = {{"not json", 0},
                                                  {"{\"s\": 1}", 0},
                                                  {"", 0},
                                                  {"[{\"s\": 1000, \"e\": 2000}, {\"e\": 5}, {\"s\": \"x\"}, 7]", 1},
                                                  {"[{\"s\": 1000}]", 1},
                                                  {"[{\"s\": 1e300}]", 0}};
    for (const auto &[text, count] : cases) {
        EXPECT_EQ(OutageLogStore::decode(QString::fromUtf8(text)).size(), count) << text;
    }
    const QList<OutageRecord> open = OutageLogStore::decode(u"[{\"s\": 1000}]"_s);
    EXPECT_FALSE(open.first().end.has_value());
    const OutageRecord record{QDateTime::fromMSecsSinceEpoch(1000), QDateTime::fromMSecsSinceEpoch(2500)};
    // QJsonObject keeps its keys sorted, so "e" comes before "s" in the compact text.
    EXPECT_EQ(OutageLogStore::encode({record}), u"[{\"e\":2500,\"s\":1000}]"_s);
}

class Monitors : public test::RadarTest {
protected:
    // Publishes a loaded config in which only the listed feature keys are true.
    void switches(std::initializer_list<const char *> on) {
        cloud::AppConfig config;
        config.loaded = true;
        for (const char *key : on) {
            config.features.insert(QString::fromLatin1(key), true);
        }
        container->setState(cloud::appConfigProvider, config);
    }
    std::unique_ptr<NetQualityController> quality() {
        auto monitor = std::make_unique<NetQualityController>(*container);
        monitor->start();
        return monitor;
    }
    // Each row comes back as "router_id|value", the form the expectations below compare against.
    QStringList storedLogs() {
        return rows(u"SELECT router_id, value FROM router_settings WHERE key = 'device.net_quality.log.v1'"_s);
    }
    void pingFails(int times = 1) {
        // The next `times` ping calls throw a connect timeout, so the sample taken then counts as
        // offline.
        router->failNext(u"ping"_s, std::make_exception_ptr(mikrotik::RouterConnectException(mikrotik::RouterConnectFailure::timeout, u"انتهت المهلة"_s)), times);
    }
    // The router answers and has a bound DHCP client.
    void online() {
        // Any dhcp-client read returns one bound row and every other read returns nothing. That is
        // enough for the router to count as online.
        router->state.commandHandler = [](const QString &path, const mikrotik::TextRow &) {
            if (path.startsWith(u"/ip/dhcp-client"_s)) {
                mikrotik::TextRow bound;
                bound.insert(u"status"_s, u"bound"_s);
                return QList<mikrotik::TextRow>{bound};
            }
            return QList<mikrotik::TextRow>();
        };
    }
};

// With both switches off, 100 ticks of 3 s make no router call and the quality monitor never
// loads. Switching the feature on works from the next tick, with no restart.
TEST_F(Monitors, SwitchedOffNeitherMonitorCallsTheRouterOverMinutes) {
    switches({});
    auto monitor = quality();
    LiveHealthController health(*container);
    health.start();
    for (int i = 0; i < 100; ++i) {
        clock->advance(3s);
    }
    // A short real-time sleep lets queued coroutine work run before the call list is checked.
    test::waitFor(QCoro::sleepFor(50ms));
    EXPECT_TRUE(router->calls.isEmpty());
    EXPECT_FALSE(monitor->loaded());
    // Switched on, the next tick probes.
    switches({"net_quality"});
    clock->advance(3s);
    EXPECT_TRUE(test::waitUntil([&] { return monitor->loaded(); }));
}

// One failed ping makes the first sample offline. An open outage shows as ongoing but is not
// stored, so the row first holds "[]". The next tick succeeds and closes the outage, which is then
// stored under r1. A new controller reloads that outage, while availability starts again from the
// new samples.
TEST_F(Monitors, AnOutageIsStoredPerRouterAndComesBackOnTheNextVisit) {
    switches({"net_quality"});
    online();
    pingFails();
    {
        auto monitor = quality();
        ASSERT_TRUE(test::waitUntil([&] { return monitor->loaded(); }));
        EXPECT_EQ(monitor->latencyText(), u"لا استجابة"_s);
        EXPECT_TRUE(monitor->errorShown());
        EXPECT_EQ(monitor->pillText(), u"الإنترنت منقطع — router.test"_s);
        // left(6) keeps the leading word of an ongoing outage and cuts off its running length.
        EXPECT_EQ(monitor->outageRows().value(0).toMap().value(u"length"_s).toString().left(6), u"مستمر "_s);
        // The open outage is not stored, only the finished ones (none yet).
        ASSERT_TRUE(test::waitUntil([&] { return storedLogs() == QStringList{u"r1|[]"_s}; }));
        clock->advance(3s);
        ASSERT_TRUE(test::waitUntil([&] { return monitor->tracker().closedCount() == 1; }));
        EXPECT_EQ(monitor->internetText(), u"متصل"_s);
        ASSERT_TRUE(test::waitUntil([&] { return storedLogs().value(0).startsWith(u"r1|[{"_s); }));
    }
    // The row outlives the controller that wrote it.
    EXPECT_TRUE(storedLogs().first().startsWith(u"r1|[{\"e\":"_s));
    auto reopened = quality();
    ASSERT_TRUE(test::waitUntil([&] { return reopened->loaded(); }));
    EXPECT_EQ(reopened->outageCount(), 1);
    EXPECT_EQ(reopened->availabilityText(), u"100%"_s); // availability starts afresh
    // Another router keeps a log of its own.
    OutageLogStore other(settings::SettingsStore::forRouter(db(), u"r2"_s), db());
    EXPECT_TRUE(test::waitFor(other.load()).isEmpty());
}

TEST_F(Monitors, AGlobalLogFromBeforeMovesOnceToTheActiveRouter) {
    // This is the old global key. The first load moves its value into the active router's row and
    // deletes the global one. A second load still finds the same single record, and r2 gets none
    // of it.
    test::waitFor(db()->execute(u"INSERT INTO settings(key, value) VALUES('device.net_quality.log.v1', ?)"_s,
                                u"[{\"s\":1000,\"e\":2000}]"_s));
    OutageLogStore active(read(settings::settingsStoreProvider), db());
    EXPECT_EQ(test::waitFor(active.load()).size(), 1);
    EXPECT_TRUE(rows(u"SELECT value FROM settings WHERE key = 'device.net_quality.log.v1'"_s).isEmpty());
    EXPECT_EQ(storedLogs(), QStringList{u"r1|[{\"s\":1000,\"e\":2000}]"_s});
    OutageLogStore other(settings::SettingsStore::forRouter(db(), u"r2"_s), db());
    EXPECT_TRUE(test::waitFor(other.load()).isEmpty());
    EXPECT_EQ(test::waitFor(active.load()).size(), 1);
}

TEST_F(Monitors, TheDemoClientAndAGuestNeverTouchTheLog) {
    switches({"net_quality"});
    online();
    // The first pass is an operator on the demo client and the second is a guest on the real
    // client. In both, the outage closes but nothing is persisted, and the pill tone differs.
    for (const bool guest : {false, true}) {
        router->setDemo(!guest);
        if (guest) {
            account->signInAsGuest();
        }
        pingFails();
        auto monitor = quality();
        ASSERT_TRUE(test::waitUntil([&] { return monitor->loaded(); }));
        clock->advance(3s);
        ASSERT_TRUE(test::waitUntil([&] { return monitor->tracker().closedCount() == 1; }));
        EXPECT_FALSE(monitor->persists());
        EXPECT_EQ(monitor->pillTone(), guest ? u"online"_s : u"demo"_s);
    }
    EXPECT_TRUE(storedLogs().isEmpty());
}

// The first resource read is slowed by 300 ms. Five 2 s advances of the test clock during it start
// no second read, so at most one read is ever in flight.
TEST_F(Monitors, ASlowPollSkipsTicks) {
    switches({"router_health"});
    router->setLatency(300ms);
    LiveHealthController health(*container);
    health.start();
    ASSERT_TRUE(test::waitUntil([&] { return health.busy(); }));
    for (int i = 0; i < 5; ++i) {
        clock->advance(2s);
    }
    ASSERT_TRUE(test::waitUntil([&] { return health.loaded() && !health.busy(); }));
    EXPECT_EQ(router->count(u"getSystemResource"_s), 1);
    EXPECT_EQ(router->maxInFlight(), 1);
}

// Rates are counter growth divided by elapsed time. bytesIn goes from 1000 to 3000 in 2 s, giving
// an upload of 1000 B/s. bytesOut goes from 5000 to 9000, giving a download of 2000 B/s. CPU 85 is
// bad, and memory is 850 of 1000 used, which is also bad.
TEST_F(Monitors, RatesComeFromTheGrowthOfTheCountersAndNeverGoBelowZero) {
    switches({"router_health"});
    router->state.resource.cpuLoad = 85;
    router->state.resource.totalMemory = 1000;
    router->state.resource.freeMemory = 150;
    router->state.active = {test::session(u"*1"_s, u"a"_s, u"AA:00:00:00:00:01"_s, u"1m"_s, 1000, 5000)};
    LiveHealthController health(*container);
    auto poll = [&] {
        test::waitFor(health.tick());
    };
    poll();
    // A first poll has no earlier counters to compare with, so it reports 0.
    EXPECT_EQ(health.downloadRate(), 0); // no earlier counters
    EXPECT_EQ(health.cpuColor(), monitor::bad);
    EXPECT_EQ(health.memoryColor(), monitor::bad);
    clock->advance(2s);
    router->state.active[0].bytesIn = 3000;
    router->state.active[0].bytesOut = 9000;
    poll();
    EXPECT_EQ(health.uploadRate(), 1000);
    EXPECT_EQ(health.downloadRate(), 2000);
    EXPECT_EQ(health.downloadText(), u"2.0 KB/ث"_s);
    // The users cannot be read: the counters stay and the speeds show 0.
    clock->advance(2s);
    // A failed users read shows 0 speeds but keeps the earlier counters as the baseline.
    router->failNext(u"getActiveUsers"_s, std::make_exception_ptr(mikrotik::MikroTikException(u"x"_s)));
    poll();
    EXPECT_EQ(health.uploadRate(), 0);
    EXPECT_EQ(health.downloadRate(), 0);
    // A user who logged out takes the counters down: 0, not a negative speed.
    clock->advance(2s);
    // The counters drop from 3000 and 9000 to 10. The negative growth is clamped to 0, not shown
    // as a negative speed.
    router->state.active[0].bytesIn = 10;
    router->state.active[0].bytesOut = 10;
    poll();
    EXPECT_EQ(health.downloadRate(), 0);
    // A failed resource read keeps the last data with the error.
    router->failNext(u"getSystemResource"_s, std::make_exception_ptr(mikrotik::MikroTikException(u"انتهت المهلة"_s)));
    // A failed resource read keeps the last resource data. It also sets the error text from the
    // exception and turns the tone offline.
    poll();
    EXPECT_TRUE(health.hasResource());
    EXPECT_EQ(health.errorText(), u"انتهت المهلة"_s);
    EXPECT_EQ(health.pillTone(), u"offline"_s);
    // 41 points keep the newest 40.
    for (int i = 0; i < 40; ++i) {
        poll();
    }
    EXPECT_EQ(health.cpuHistory().size(), 40);
}

// The internet as the router tells it, over both transports of the simulated router.
class InternetState : public test::ContainerTest {
protected:
    // Both the API listener and the REST server serve the same simulator, which requires the admin
    // login.
    void SetUp() override {
        ContainerTest::SetUp();
        sim.setLogin(u"admin"_s, u"secret"_s);
        ASSERT_TRUE(sim.listen());
        ASSERT_TRUE(rest.listen());
    }
    // Builds a client over one transport on the test clock. It is kept so TearDown can close it.
    std::shared_ptr<mikrotik::MikroTikClient> client(bool viaRest) {
        std::shared_ptr<mikrotik::MikroTikClient> made;
        if (viaRest) {
            mikrotik::rest::RouterOsRestConfig config;
            config.host = u"127.0.0.1:"_s + QString::number(rest.port());
            config.user = u"admin"_s;
            config.password = u"secret"_s;
            config.clock = clock;
            made = std::make_shared<mikrotik::rest::RouterOsRestClient>(config);
        } else {
            mikrotik::api::RouterOsApiConfig config;
            config.host = u"127.0.0.1"_s;
            config.user = u"admin"_s;
            config.password = u"secret"_s;
            config.port = sim.port();
            config.clock = clock;
            made = std::make_shared<mikrotik::api::RouterOsApiClient>(config);
        }
        clients << made;
        return made;
    }
    void TearDown() override {
        for (const auto &one : clients) {
            one->close();
        }
        ContainerTest::TearDown();
    }
    routersim::RouterSim sim;
    routersim::RestServer rest{sim};
    QList<std::shared_ptr<mikrotik::MikroTikClient>> clients;
};

TEST_F(InternetState, AnyDefaultRouteOrBoundClientCountsAsOnline) {
    using Rows = QList<std::pair<QString, mikrotik::TextRow>>;
    struct Case {
        const char *name;
        Rows rows;
        bool online;
    };
    const Case cases[] = {
        {"PPPoE client running",
         {{u"/interface/pppoe-client"_s, {{u"name"_s, u"pppoe-out1"_s}, {u"running"_s, u"true"_s}}}},
         true},
        {"static default route",
         {{u"/ip/route"_s,
           {{u"dst-address"_s, u"0.0.0.0/0"_s}, {u"gateway"_s, u"192.0.2.1"_s}, {u"active"_s, u"true"_s},
            {u"static"_s, u"true"_s}}}},
         true},
        {"bound DHCP client on ether5",
         {{u"/ip/dhcp-client"_s, {{u"interface"_s, u"ether5"_s}, {u"status"_s, u"bound"_s}}}},
         true},
        {"no route and no bound client",
         {{u"/ip/route"_s, {{u"dst-address"_s, u"10.0.0.0/24"_s}, {u"active"_s, u"true"_s}}},
          {u"/ip/route"_s, {{u"dst-address"_s, u"0.0.0.0/0"_s}, {u"active"_s, u"false"_s}}},
          {u"/ip/dhcp-client"_s, {{u"interface"_s, u"ether1"_s}, {u"status"_s, u"searching..."_s}}},
          {u"/interface/pppoe-client"_s, {{u"running"_s, u"false"_s}}}},
         false},
    };
    for (const Case &c : cases) {
        for (const QString &menu : {u"/ip/route"_s, u"/ip/dhcp-client"_s, u"/interface/pppoe-client"_s}) {
            // The three menus are cleared first, so rows from the previous case cannot leak into
            // the next.
            sim.menu(menu).clear();
        }
        for (const auto &[menu, row] : c.rows) {
            sim.addRow(menu, row);
        }
        for (const bool viaRest : {false, true}) {
            EXPECT_EQ(test::waitFor(internetUp(client(viaRest))), c.online) << c.name << (viaRest ? " (REST)" : " (API)");
        }
    }
    // Nothing written: these reads pass the lock guard.
    for (const QStringList &words : sim.received()) {
        EXPECT_TRUE(words.value(0) == u"/login"_s || words.value(0).endsWith(u"/print"_s)) << words.join(u' ').toStdString();
    }
}

} // namespace
