/*
 * Tests the poller that builds SystemStatus from the active router client, plus the status label
 * and copy rules. The fixture swaps the client provider for `current`, which use() replaces before
 * invalidating the provider so that the monitor sees a reset. A fake window controls pausing, and
 * tick() advances the fake clock by one poll interval. settle() then gives due polls 30 ms of real
 * time. The tests cover poll cadence, failure tolerance, history limits, demo and loading clients,
 * hidden windows, stale polls after a switch and the minute-based upkeep. Two tests poll a
 * simulated RouterOS API server to check offline detection and card activation.
 */
#include "domain/router_status/system_monitor.h"

#include "core/utils/window_lifecycle.h"
#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"
#include "features/hotspot_users/hotspot_users_providers.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/client/pending_config_client.h"
#include "infrastructure/mikrotik/mikrotik_exception.h"
#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"
#include "router_sim.h"
#include "support/container_fixture.h"
#include "support/fake_window.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::router_status;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using mikrotik::MikroTikException;
using mikrotik::test::InMemoryMikroTikClient;

namespace {

using test::FakeWindow;

class Poller : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // The display name is the host string, which the monitor uses to tell whether a new client
        // is the same router.
        router = makeRouter(u"10.0.0.1"_s);
        current = router;
        // Returns whatever `current` holds when the provider is built, which is why use() has to
        // invalidate it.
        container->overrideWith(mikrotik::mikrotikClientProvider, [this](state::Ref &) { return current; });
        // The fixture keeps its own pointer to the window, so hide() and show() in the tests reach
        // the monitor.
        container->overrideWithValue(windowLifecycleProvider, std::shared_ptr<WindowLifecycle>(window));
        // As the application does: the poller's vault sync goes through the hotspot users.
        hotspot::installVaultSync(*container);
    }

    // A baseline of CPU 10, 750 of 1000 memory free and three active sessions yields the first
    // sample {10, 0.25}: (1000 - 750) / 1000 = 0.25.
    static std::shared_ptr<InMemoryMikroTikClient> makeRouter(const QString &name) {
        auto client = std::make_shared<InMemoryMikroTikClient>();
        client->setDisplayName(name);
        client->state.identity = u"Core"_s;
        client->state.resource.cpuLoad = 10;
        client->state.resource.totalMemory = 1000;
        client->state.resource.freeMemory = 750;
        client->state.active.resize(3);
        return client;
    }

    void use(std::shared_ptr<mikrotik::MikroTikClient> client) {
        current = std::move(client);
        // Invalidation makes the container rebuild what depends on the client, which the monitor
        // sees as a reset.
        container->invalidate(mikrotik::mikrotikClientProvider);
    }

    const SystemStatus &status() { return container->read(systemMonitorProvider); }
    SystemMonitor &monitor() { return *container->read(systemMonitorServiceProvider); }

    // Starts the poller and lets its first poll finish.
    void start() {
        // Reading the status first creates the poller, which polls at once.
        status();
        settle();
    }
    // Lets every poll that is due finish.
    void settle() {
        // The condition never holds, so this waits out the full 30 ms, letting pending coroutines
        // finish.
        test::waitUntil([] { return false; }, 30ms);
    }
    void tick(int polls = 1) {
        for (int i = 0; i < polls; ++i) {
            // Moves the fake clock by one poll interval so that the next poll is due.
            clock->advance(SystemMonitor::pollInterval);
            settle();
        }
    }
    static std::exception_ptr routerError(const QString &text) {
        // The monitor shows a MikroTikException's text as lastError, which the tests compare
        // against.
        return std::make_exception_ptr(MikroTikException(text));
    }

    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
    std::shared_ptr<InMemoryMikroTikClient> router;
    std::shared_ptr<mikrotik::MikroTikClient> current;
};

TEST(SystemStatusText, FollowsTheOrderOfItsRules) {
    // Each case adds one field to the one before. With no updatedAt the label says connecting, and
    // with updatedAt but no connection it says offline. The demo case has the loading flag set too
    // but shows the demo label, so the demo rule comes before the loading one.
    SystemStatus connecting;
    connecting.displayName = u"10.0.0.1"_s;
    SystemStatus offline = connecting;
    offline.updatedAt = QDateTime::currentDateTimeUtc();
    SystemStatus connected = offline;
    connected.connected = true;
    SystemStatus named = connected;
    named.identity = u"Core"_s;
    SystemStatus viaApi = named;
    viaApi.mode = u"API"_s;
    SystemStatus demo = viaApi;
    demo.isDemo = true;
    demo.settingsLoading = true;
    SystemStatus loading = viaApi;
    loading.settingsLoading = true;
    const std::pair<SystemStatus, QString> cases[] = {
        {connecting, u"جارٍ الاتصال بـ 10.0.0.1…"_s},
        {offline, u"غير متصل — 10.0.0.1"_s},
        {connected, u"متصل • 10.0.0.1"_s},
        {named, u"متصل • Core"_s},
        {viaApi, u"متصل عبر API • Core"_s},
        {demo, u"وضع تجريبي — بيانات غير حقيقية"_s},
        {loading, u"جارٍ تحميل إعدادات الراوتر…"_s},
    };
    for (const auto &[status, text] : cases) {
        EXPECT_EQ(status.sourceLabel(), text);
    }
}

TEST(SystemStatusCopy, ReplacesOnlyWhatItIsGivenAndNeverTheLoadingFlag) {
    SystemStatus status;
    status.settingsLoading = true;
    status.lastError = u"x"_s;
    status.identity = u"Core"_s;
    status.activeUsers = 4;
    SystemStatusChange change;
    change.clearError = true;
    change.mode = std::optional<QString>(u"REST"_s);
    // The copy keeps settingsLoading, identity and activeUsers, drops lastError because clearError
    // is set, and takes the new mode and display name.
    const SystemStatus copy = status.copyWith(u"R"_s, true, false, std::nullopt, change);
    EXPECT_TRUE(copy.settingsLoading);
    EXPECT_FALSE(copy.lastError);
    EXPECT_EQ(copy.identity, u"Core"_s);
    EXPECT_EQ(copy.activeUsers, 4);
    EXPECT_EQ(copy.mode, u"REST"_s);
    EXPECT_EQ(copy.displayName, u"R"_s);
}

TEST_F(Poller, PollsAtOnceThenEveryTwelveSecondsWithSessionsAndIdentityLessOften) {
    // The poller's own reads only: the vault sync of the upkeep reads the sessions too.
    container->overrideWithValue(routerUpkeepProvider, RouterUpkeep{});
    start();
    ASSERT_TRUE(status().connected);
    EXPECT_EQ(router->count(u"getSystemResource"_s), 1);
    EXPECT_EQ(status().activeUsers, 3);
    EXPECT_TRUE(status().activeKnown);
    EXPECT_EQ(status().identity, u"Core"_s);
    EXPECT_EQ(status().sourceLabel(), u"متصل • Core"_s);
    ASSERT_EQ(status().history.size(), 1);
    EXPECT_EQ(status().history[0], (SystemSample{10, 0.25}));

    tick(12); // thirteen polls: sessions on the 1st, 4th, 7th, 10th and 13th, identity on the 1st and 13th
    EXPECT_EQ(router->count(u"getSystemResource"_s), 13);
    EXPECT_EQ(router->count(u"getActiveUsers"_s), 5);
    EXPECT_EQ(router->count(u"getSystemIdentity"_s), 2);

    // A forced refresh reads everything.
    test::waitFor(monitor().refresh());
    EXPECT_EQ(router->count(u"getActiveUsers"_s), 6);
    EXPECT_EQ(router->count(u"getSystemIdentity"_s), 3);
}

TEST_F(Poller, AConnectedRouterTurnsOfflineOnlyAtTheThirdFailureInARowKeepingItsFigures) {
    start();
    const SystemStatus before = status();
    // Three failures in a row: the status stays connected with no error after the first two, and
    // turns offline with the error text at the third.
    router->failNext(u"getSystemResource"_s, routerError(u"انتهت المهلة"_s), 3);
    const std::pair<bool, std::optional<QString>> afterEach[] = {
        {true, std::nullopt}, {true, std::nullopt}, {false, u"انتهت المهلة"_s}};
    for (const auto &[connected, error] : afterEach) {
        tick();
        EXPECT_EQ(status().connected, connected);
        EXPECT_EQ(status().lastError, error);
    }
    // Going offline keeps the last resource, history, identity and session count.
    EXPECT_EQ(status().resource, before.resource);
    EXPECT_EQ(status().history, before.history);
    EXPECT_EQ(status().identity, u"Core"_s);
    EXPECT_EQ(status().activeUsers, 3);
    EXPECT_EQ(status().sourceLabel(), u"غير متصل — 10.0.0.1"_s);

    tick(); // back: the error goes, the sample is added
    EXPECT_TRUE(status().connected);
    EXPECT_FALSE(status().lastError);
    EXPECT_EQ(status().history.size(), 2);
}

TEST_F(Poller, ARouterThatNeverAnsweredAndAForcedRefreshShowTheFailureAtOnce) {
    // A runtime_error is not a MikroTikException, so the generic connection-failure text is shown
    // instead of its message. A router that never answered shows this at the first failure rather
    // than the third.
    router->failNext(u"getSystemResource"_s, std::make_exception_ptr(std::runtime_error("socket")));
    status();
    // Before the first poll finishes, the status has no updatedAt and shows the connecting label.
    EXPECT_EQ(status().sourceLabel(), u"جارٍ الاتصال بـ 10.0.0.1…"_s);
    settle();
    EXPECT_EQ(status().lastError, u"تعذر الاتصال بالراوتر"_s);
    EXPECT_EQ(status().sourceLabel(), u"غير متصل — 10.0.0.1"_s);

    tick();
    ASSERT_TRUE(status().connected);
    router->failNext(u"getSystemResource"_s, routerError(u"رفض"_s));
    // A failed forced refresh turns the status offline at once, even though the router was
    // connected.
    test::waitFor(monitor().refresh());
    EXPECT_FALSE(status().connected);
    EXPECT_EQ(status().lastError, u"رفض"_s);
}

TEST_F(Poller, KeepsTheLastSixtySamplesAndTheHistoryOfTheSameRouterOnly) {
    start();
    // With 60 further polls there are 61 samples, so the first one (CPU 10) is dropped and the CPU
    // values 1..60 remain.
    for (int i = 1; i <= 60; ++i) {
        router->state.resource.cpuLoad = i;
        tick();
    }
    ASSERT_EQ(status().history.size(), 60);
    EXPECT_EQ(status().history.first().cpu, 1); // the first poll's 10 was dropped
    EXPECT_EQ(status().history.last().cpu, 60);

    // Changed credentials of the same host: the same name keeps the history.
    auto same = makeRouter(u"10.0.0.1"_s);
    // Same display name: the history is kept, but connection, session knowledge and identity are
    // reset.
    use(same);
    EXPECT_EQ(status().history.size(), 60);
    EXPECT_FALSE(status().connected);
    EXPECT_FALSE(status().activeKnown);
    EXPECT_TRUE(status().identity.isEmpty());
    settle();
    EXPECT_EQ(same->count(u"getActiveUsers"_s), 1); // unknown after a reset, so counted at once

    // A different display name starts the history afresh.
    use(makeRouter(u"10.0.0.2"_s));
    EXPECT_TRUE(status().history.isEmpty());
}

TEST_F(Poller, TheDemoAndTheLoadingClientsAreShownAsSuchAndGetNoUpkeep) {
    int upkeepCalls = 0;
    // Counts upkeep calls; with the demo and the pending-config clients, neither counting nor
    // vault sync is ever called.
    container->overrideWith(routerUpkeepProvider, [&upkeepCalls](state::Ref &) {
        RouterUpkeep upkeep;
        upkeep.countPendingRemovals = [&upkeepCalls]() -> QCoro::Task<qint64> {
            ++upkeepCalls;
            co_return 1;
        };
        upkeep.drainRemovals = []() -> QCoro::Task<RemovalDrainOutcome> { co_return RemovalDrainOutcome{1, nullptr}; };
        upkeep.syncWithVault = [&upkeepCalls]() -> QCoro::Task<VaultSyncCounts> {
            ++upkeepCalls;
            co_return VaultSyncCounts{};
        };
        return upkeep;
    });
    router->setDemo(true);
    start();
    EXPECT_TRUE(status().isDemo);
    EXPECT_TRUE(status().connected);
    EXPECT_EQ(status().sourceLabel(), u"وضع تجريبي — بيانات غير حقيقية"_s);

    // A pending-config client shows the loading flag at once, with its loading text as lastError.
    use(std::make_shared<mikrotik::PendingConfigClient>());
    EXPECT_TRUE(status().settingsLoading);
    EXPECT_EQ(status().lastError, mikrotik::PendingConfigClient::loadingText);
    settle();
    tick(6);
    EXPECT_EQ(status().sourceLabel(), u"جارٍ تحميل إعدادات الراوتر…"_s);
    EXPECT_EQ(upkeepCalls, 0);
}

TEST_F(Poller, AHiddenWindowStopsPollingAndShowingItPollsAtOnce) {
    start();
    window->hide();
    // While hidden, five due intervals bring no poll and the monitor reports itself paused.
    tick(5);
    EXPECT_EQ(router->count(u"getSystemResource"_s), 1);
    EXPECT_TRUE(monitor().isPaused());

    // A reset while hidden publishes the new router but starts nothing.
    auto other = makeRouter(u"10.0.0.2"_s);
    // A switch while hidden publishes the new display name but does not poll the new router.
    use(other);
    tick(2);
    EXPECT_EQ(status().displayName, u"10.0.0.2"_s);
    EXPECT_EQ(other->count(u"getSystemResource"_s), 0);

    window->show();
    // Showing the window polls at once, and the normal cadence resumes from there.
    settle();
    EXPECT_EQ(other->count(u"getSystemResource"_s), 1);
    EXPECT_TRUE(status().connected);
    tick();
    EXPECT_EQ(other->count(u"getSystemResource"_s), 2);
}

TEST_F(Poller, ASlowPollOfThePreviousRouterIsDiscardedAfterASwitch) {
    // The old router answers after 150 ms and the new one after 400 ms. The old poll is in flight
    // when the switch happens, and its answer arrives during the 300 ms wait.
    router->setLatency(150ms);
    status();
    auto next = makeRouter(u"10.0.0.2"_s);
    next->setLatency(400ms);
    test::waitUntil([this] { return router->count(u"getSystemResource"_s) == 1; });
    use(next);
    test::waitUntil([] { return false; }, 300ms); // the old router has answered by now
    EXPECT_EQ(status().displayName, u"10.0.0.2"_s);
    // The late answer from the old router was discarded: the status belongs to the new router and
    // has not been updated yet.
    EXPECT_FALSE(status().connected);
    EXPECT_FALSE(status().updatedAt);
    EXPECT_TRUE(test::waitUntil([this] { return status().connected; }));
    EXPECT_EQ(status().displayName, u"10.0.0.2"_s);
}

// Upkeep runs at most every 60 s, which is five 12 s intervals. Draining happens only when
// something is pending. The vault version goes up by one for a drain that removed users and by one
// for a sync that changed something.
TEST_F(Poller, UpkeepStartsAtMostOnceAMinuteAndRaisesTheVaultVersionOnlyForChanges) {
    struct Counts {
        int counted = 0;
        int drained = 0;
        int synced = 0;
        qint64 pending = 0;
        qint64 removed = 0;
        VaultSyncCounts sync;
        bool fail = false;
    };
    auto counts = std::make_shared<Counts>();
    container->overrideWith(routerUpkeepProvider, [counts](state::Ref &) {
        RouterUpkeep upkeep;
        upkeep.countPendingRemovals = [counts]() -> QCoro::Task<qint64> {
            ++counts->counted;
            co_return counts->pending;
        };
        upkeep.drainRemovals = [counts]() -> QCoro::Task<RemovalDrainOutcome> {
            ++counts->drained;
            co_return RemovalDrainOutcome{counts->removed, nullptr};
        };
        upkeep.syncWithVault = [counts]() -> QCoro::Task<VaultSyncCounts> {
            ++counts->synced;
            if (counts->fail) {
                throw MikroTikException(u"تعذر"_s);
            }
            co_return counts->sync;
        };
        return upkeep;
    });
    const int version = read(cards::vaultVersionProvider);
    start();
    // At 12 s: one count, no drain because nothing is pending, one sync and no version change.
    tick(); // 12 s later: not again
    EXPECT_EQ(counts->counted, 1);
    EXPECT_EQ(counts->drained, 0); // nothing pending
    EXPECT_EQ(counts->synced, 1);
    EXPECT_EQ(read(cards::vaultVersionProvider), version); // nothing changed

    counts->pending = 2;
    counts->removed = 2;
    counts->sync.routerDeleted = 1;
    tick(3); // 48 s after the first start
    EXPECT_EQ(counts->counted, 1);
    tick(); // 60 s
    // At 60 s the second upkeep runs. The drain removed 2 and the sync reports a router deletion,
    // so the version rises by 2.
    EXPECT_EQ(counts->counted, 2);
    EXPECT_EQ(counts->drained, 1);
    EXPECT_EQ(counts->synced, 2);
    EXPECT_EQ(read(cards::vaultVersionProvider), version + 2);

    // A failing job leaves the status alone and comes again after the next minute.
    counts->fail = true;
    // At 120 s the drain adds 1 to the version but the sync throws, so it adds nothing and the
    // status stays connected. At 180 s the drain and the sync each add 1, for version + 5.
    tick(5);
    EXPECT_EQ(counts->synced, 3);
    EXPECT_TRUE(status().connected);
    counts->fail = false;
    tick(5);
    EXPECT_EQ(counts->synced, 4);
    EXPECT_EQ(counts->drained, 3);
    // Three drains that removed users and two syncs that changed something; the failed one did not count.
    EXPECT_EQ(read(cards::vaultVersionProvider), version + 5);
}

TEST_F(Poller, UpkeepJobsThatStartAfterTheContainerEndedDoNothing) {
    // The poller awaits one job before it starts the next; by then the application may have
    // closed (or the test ended) and the container be gone.
    const RouterUpkeep upkeep = read(routerUpkeepProvider);
    ASSERT_TRUE(upkeep.countPendingRemovals && upkeep.drainRemovals && upkeep.syncWithVault);
    // Dropping both fixture members destroys the container while the copied upkeep functions still
    // exist. Each function then returns an empty result.
    account.reset();
    container.reset();
    EXPECT_EQ(test::waitFor(upkeep.countPendingRemovals()), 0);
    const RemovalDrainOutcome drained = test::waitFor(upkeep.drainRemovals());
    EXPECT_EQ(drained.removed, 0);
    EXPECT_FALSE(drained.error);
    EXPECT_FALSE(test::waitFor(upkeep.syncWithVault()).changedVault());
}

TEST_F(Poller, AGoodPollDrainsTheRemovalQueueOnTheRouterAndTheVaultReloads) {
    // Three users are on the router and two of them are queued for removal under r1; the first
    // good poll removes just those two.
    for (const QString &name : {u"old1"_s, u"old2"_s, u"keep"_s}) {
        mikrotik::RouterHotspotUser user;
        user.id = u"*"_s + name;
        user.name = name;
        router->state.users << user;
    }
    run(u"INSERT INTO pending_router_removals(router_id, username, created_at) VALUES('r1', 'old1', 1), ('r1', 'old2', 2)"_s);
    const int version = read(cards::vaultVersionProvider);
    start();
    // The drain raises the vault version by one; the test waits for that before checking the
    // router and the queue.
    ASSERT_TRUE(test::waitUntil([&] { return read(cards::vaultVersionProvider) == version + 1; }));
    QStringList left;
    for (const mikrotik::RouterHotspotUser &user : router->state.users) {
        left << user.name;
    }
    EXPECT_EQ(left, QStringList{u"keep"_s});
    EXPECT_EQ(rows(u"SELECT username FROM pending_router_removals"_s), QStringList{});
}

TEST_F(Poller, ARouterOverTheApiIsNamedByItsIdentityAndGoesOfflineWhenItStalls) {
    // RouterSim is a local RouterOS API server with a login, and the client connects to it on
    // loopback. The client shares the fixture's fake clock.
    routersim::RouterSim sim;
    sim.setLogin(u"admin"_s, u"secret"_s);
    ASSERT_TRUE(sim.listen());
    mikrotik::api::RouterOsApiConfig config;
    config.host = u"127.0.0.1"_s;
    config.user = u"admin"_s;
    config.password = u"secret"_s;
    config.port = sim.port();
    config.clock = clock;
    auto client = std::make_shared<mikrotik::api::RouterOsApiClient>(config);
    use(client);
    ASSERT_TRUE(test::waitUntil([this] { return status().connected; }));
    ASSERT_FALSE(status().identity.isEmpty());
    EXPECT_EQ(status().sourceLabel(), u"متصل عبر API • "_s + status().identity);
    const SystemStatus before = status();

    // The resource read is never answered from now on. The loop advances one interval at a time,
    // up to 40, until the status goes offline.
    sim.script(u"/system/resource/print"_s, routersim::Behaviour::stallForever());
    int steps = 0;
    while (status().connected && steps++ < 40) {
        clock->advance(SystemMonitor::pollInterval);
        test::waitUntil([] { return false; }, 50ms);
    }
    ASSERT_FALSE(status().connected);
    // Three reads went unanswered before the router counted as gone.
    EXPECT_GE(sim.received(u"/system/resource/print"_s).size(), 4);
    ASSERT_TRUE(status().lastError);
    // The lastError comes from the API client's own exception, not the generic connection text,
    // and the last figures are kept.
    EXPECT_NE(*status().lastError, u"تعذر الاتصال بالراوتر"_s); // the client's own words
    EXPECT_EQ(status().resource, before.resource);
    EXPECT_EQ(status().identity, before.identity);
    // Switches the monitor back to the in-memory router before the API client is closed.
    use(router);
    client->close();
}

TEST_F(Poller, ASoldCardLoggedInOnTheRouterIsActiveAfterAGoodPollWithItsUsageBooked) {
    // A sold card whose user has an active session on the simulated router. After a good poll, the
    // card becomes active and a usage transaction is booked for the batch.
    account->signInAsOperator();
    routersim::RouterSim sim;
    sim.setLogin(u"admin"_s, u"secret"_s);
    ASSERT_TRUE(sim.listen());
    sim.addRow(u"/ip/hotspot/user"_s, {{u"name"_s, u"sold1"_s},
                                       {u"profile"_s, u"day"_s},
                                       {u"comment"_s, u"1440"_s},
                                       {u"email"_s, u"new@vuvazuv.net"_s}});
    sim.addRow(u"/ip/hotspot/active"_s, {{u"user"_s, u"sold1"_s}, {u"mac-address"_s, u"AA:00"_s}});

    std::shared_ptr<cards::CardsRepository> store = read(cards::cardsRepositoryProvider);
    cards::CardBatch batch;
    batch.id = u"B1"_s;
    // The batch takes the repository's active router id, so the card belongs to the router being
    // polled.
    batch.routerId = test::waitFor(store->activeRouterId());
    batch.createdAt = clock->now();
    batch.cardCount = 1;
    batch.profile = u"day"_s;
    batch.unitPrice = 25;
    batch.templateId = u"classic"_s;
    batch.settingsJson = u"{}"_s;
    batch.routerSynced = true;
    cards::HotspotCard card;
    card.id = u"MO-000001"_s;
    card.serial = 1;
    card.batchId = batch.id;
    card.username = u"sold1"_s;
    card.password = u"pw"_s;
    card.profile = u"day"_s;
    card.status = cards::CardStatus::Sold;
    card.createdAt = clock->now();
    card.updatedAt = clock->now();
    const QList<cards::HotspotCard> cardList{card};
    auto work = [store, batch, cardList](db::Transaction txn) -> QCoro::Task<> {
        co_await store->insertBatchWithCards(batch, cardList, txn);
    };
    // The batch and its card are inserted inside one database transaction.
    test::waitFor(db()->transaction(std::move(work)));
    const int version = read(cards::vaultVersionProvider);

    mikrotik::api::RouterOsApiConfig config;
    config.host = u"127.0.0.1"_s;
    config.user = u"admin"_s;
    config.password = u"secret"_s;
    config.port = sim.port();
    config.clock = clock;
    auto client = std::make_shared<mikrotik::api::RouterOsApiClient>(config);
    use(client);
    ASSERT_TRUE(test::waitUntil([this] { return status().connected; }));
    ASSERT_TRUE(test::waitUntil([this, version] { return read(cards::vaultVersionProvider) > version; }));
    EXPECT_EQ(rows(u"SELECT status FROM cards"_s), QStringList{u"active"_s});
    // The usage row carries the batch, a count of 1 and an amount of 25, the batch's unit price
    // for its single card.
    EXPECT_EQ(rows(u"SELECT batch_id, card_count, amount FROM transactions WHERE type = 'usage'"_s),
              QStringList{u"B1|1|25"_s});
    use(router);
    client->close();
}

} // namespace
