/*
 * Tests the service that removes queued usernames (table pending_router_removals) from the router,
 * using a fake client that records each call. RemovalRouter sits on the in-memory client: it
 * records slice sizes, can refuse some names, can throw the emergency-lock exception and can run a
 * hook mid-slice. The fixture binds each service to a repository fixed on one router, and reads
 * the audit log from the container. Helpers queue names with rising created_at and insert live
 * cards. The tests cover slicing, the per-run cap, skipped live cards, partial failure, lost
 * connection, lock refusal, no-op clients, shared concurrent runs and a mid-run router switch.
 */
#include "core/audit/audit_log.h"
#include "core/security/lock_exceptions.h"
#include "core/utils/tasks.h"
#include "domain/cards/router_removal_service.h"
#include "infrastructure/mikrotik/client/lock_guarded_client.h"
#include "infrastructure/mikrotik/client/pending_config_client.h"
#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"
#include "support/container_fixture.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cards;
using namespace Qt::StringLiterals;
using mikrotik::test::InMemoryMikroTikClient;

namespace {

// Runs on a busy machine take their time; nothing here waits on a timer.
constexpr std::chrono::seconds slow{120};

// A router that reports some names as failed, can run a step while a slice is on its way and
// can refuse the removal as the emergency lock does.
class RemovalRouter : public InMemoryMikroTikClient {
public:
    // Names in this set are split off before the base removal, so they stay in the in-memory state
    // and come back in the report's failed list.
    QSet<QString> failing;
    // Runs once per slice, after the lock check and before the base removal; the router-switch
    // test uses it to change settings while a run is under way.
    std::function<void()> duringSlice;
    // When set, every call throws the emergency-lock exception before anything is removed; the
    // slice size has already been recorded by then.
    bool locked = false;
    // One entry per call to removeHotspotUsers, appended first, so it also counts calls that later
    // throw.
    QList<qsizetype> sliceSizes;

    QCoro::Task<mikrotik::RemoveUsersReport> removeHotspotUsers(QStringList names) override {
        sliceSizes.append(names.size());
        if (locked) {
            throw security::EmergencyLockedException(u"حذف مستخدمين من الراوتر"_s, false);
        }
        if (duringSlice) {
            duringSlice();
        }
        QStringList passing;
        QStringList refused;
        for (const QString &name : names) {
            (failing.contains(name) ? refused : passing).append(name);
        }
        // Only the passing names reach the in-memory removal; its report is then extended with the
        // refused ones.
        mikrotik::RemoveUsersReport report = co_await InMemoryMikroTikClient::removeHotspotUsers(passing);
        if (!refused.isEmpty()) {
            report.failed.append(refused);
            // firstError is set only when at least one name was refused, so a slice with no
            // failing names reports no error.
            report.firstError = std::make_shared<mikrotik::MikroTikException>(u"تعذر حذف المستخدم"_s, 400);
        }
        co_return report;
    }
};

class RouterRemovalTest : public tavix::test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // Adds a second router so queue rows and cards can belong to r2; OR IGNORE leaves an
        // existing row as it is.
        run(u"INSERT OR IGNORE INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r2', 'second', 1, 0, 0)"_s);
    }

    // Both callbacks always yield `router`, so the repository works on that router whatever the
    // settings table holds.
    std::shared_ptr<CardsRepository> storeFor(const QString &router) {
        return std::make_shared<CardsRepository>(
            db(), CardsRepository::GuestCheck(),
            [router]() -> QCoro::Task<std::optional<QString>> { co_return router; },
            [router]() -> QCoro::Task<std::optional<QString>> { co_return router; });
    }
    // The audit log comes from the fixture's container, which lets audits() read what the service
    // wrote.
    RouterRemovalService service(std::shared_ptr<mikrotik::MikroTikClient> client, const QString &router = u"r1"_s) {
        return RouterRemovalService(storeFor(router), std::move(client), read(audit::auditLogProvider));
    }

    // Names n<from>..n<from+count-1> queued for `router`, oldest first.
    void queue(int from, int count, const QString &router = u"r1"_s) {
        // created_at is 1000+i, so ordering by it follows the numbering: queue(0, 450) gives
        // n0..n449 at 1000..1449, and queue(10, 2) gives n10 and n11.
        std::vector<db::SqlArgs> rows;
        for (int i = from; i < from + count; ++i) {
            rows.push_back({router, u"n"_s + QString::number(i), qint64(1000 + i)});
        }
        test::waitFor(db()->executeMany(
                          u"INSERT INTO pending_router_removals(router_id, username, created_at) VALUES(?, ?, ?)"_s,
                          rows),
                      slow);
    }
    // A live card named `name` in a batch of `router`.
    void liveCard(const QString &name, const QString &router, CardStatus status = CardStatus::Printed) {
        // Each live card gets its own one-card batch, named after the card, that carries the
        // router id.
        const QString batchId = u"B-"_s + name;
        run(u"INSERT INTO batches(id, created_at, card_count, profile, template_id, settings_json, router_id) "
            u"VALUES(?, 0, 1, '1h', 'classic', '{}', ?)"_s,
            {batchId, router});
        // The serial is the current maximum plus one, so cards inserted one at a time get distinct
        // serials.
        run(u"INSERT INTO cards(id, serial, batch_id, username, password, profile, status, created_at, updated_at) "
            u"VALUES(?, (SELECT COALESCE(MAX(serial), 0) + 1 FROM cards), ?, ?, 'p', '1h', ?, 0, 0)"_s,
            {u"MO-"_s + name, batchId, name, card_status::value(status)});
    }
    QStringList queued(const QString &router) {
        // Oldest first, so left.first() in the cap test is the first name that was not taken.
        return rows(u"SELECT username FROM pending_router_removals WHERE router_id = ? ORDER BY created_at"_s, {router});
    }
    QStringList audits() {
        // The rows helper joins the columns with '|', which is the shape the expected audit
        // strings have.
        return rows(u"SELECT action, entity_type, entity_id, details_json FROM audit_log"_s);
    }

    // A fresh fake for each test; the tests pass it to service() and then inspect its calls and
    // state.
    std::shared_ptr<RemovalRouter> router = std::make_shared<RemovalRouter>();
};

TEST_F(RouterRemovalTest, SlicesOfTwoHundredOldestFirstAndOneAuditRecord) {
    // 450 names are queued but only the 225 even ones exist on the router; the absent ones still
    // count as removed.
    queue(0, 450);
    for (int i = 0; i < 450; i += 2) {
        mikrotik::RouterHotspotUser user;
        user.name = u"n"_s + QString::number(i);
        router->state.users << user;
    }
    RouterRemovalService drain = service(router);
    const RouterRemovalResult result = test::waitFor(drain.drain(), slow);

    // 450 = 200 + 200 + 50: full slices of 200, then the remainder.
    EXPECT_EQ(router->sliceSizes, (QList<qsizetype>{200, 200, 50}));
    // The first call starts with n0, the name with the lowest created_at.
    EXPECT_EQ(router->calls.first().args.first(), u"n0"_s);
    EXPECT_EQ(result.removed, 450); // removed and absent alike
    EXPECT_EQ(result.stillPending, 0);
    EXPECT_FALSE(result.notRun);
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(router->state.users.isEmpty());
    // A run writes exactly one audit record, whose details JSON holds the failed and removed
    // counts.
    EXPECT_EQ(audits(), QStringList{u"admin.router_action|router|pending_removals|{\"failed\":0,\"removed\":450}"_s});
    EXPECT_EQ(routerRemovalNotice(result), u"حُذف 450 مستخدم من الراوتر"_s);
}

TEST_F(RouterRemovalTest, OneRunTakesAtMostFiveThousandAndLeavesTheNewest) {
    // 6000 queued: 25 slices of 200 make 5000, the most one run takes, so n5000..n5999 stay queued
    // and the notice uses the deferred wording.
    queue(0, 6000);
    RouterRemovalService drain = service(router);
    const RouterRemovalResult result = test::waitFor(drain.drain(), slow);
    EXPECT_EQ(router->sliceSizes.size(), 25);
    EXPECT_EQ(result.removed, 5000);
    EXPECT_EQ(result.stillPending, 1000);
    const QStringList left = queued(u"r1"_s);
    ASSERT_EQ(left.size(), 1000);
    EXPECT_EQ(left.first(), u"n5000"_s);
    EXPECT_EQ(routerRemovalNotice(result), u"أُلغيت الكروت محلياً؛ ستُحذف من الراوتر عند الاتصال"_s);
}

TEST_F(RouterRemovalTest, LiveCardsOfThisRouterStayOnTheRouterWithoutACall) {
    queue(0, 3);
    // n0 has a printed card on r1, so it is left on the router without a call, yet it is still
    // dequeued and counted in removed.
    liveCard(u"n0"_s, u"r1"_s);                       // live on this router: kept on the router
    liveCard(u"n1"_s, u"r1"_s, CardStatus::Cancelled); // cancelled: removed
    liveCard(u"n2"_s, u"r2"_s);                       // reused on another router: removed here
    RouterRemovalService drain = service(router);
    const RouterRemovalResult result = test::waitFor(drain.drain(), slow);
    EXPECT_EQ(router->sliceSizes, QList<qsizetype>{2});
    EXPECT_EQ(router->calls.first().args, (QStringList{u"n1"_s, u"n2"_s}));
    EXPECT_EQ(result.removed, 3);
    EXPECT_TRUE(queued(u"r1"_s).isEmpty());

    // A queue of live names only asks the router nothing.
    router->sliceSizes.clear();
    // n0 is queued again while its card is still live; the run dequeues it without calling the
    // router.
    queue(0, 1);
    const RouterRemovalResult second = test::waitFor(drain.drain(), slow);
    EXPECT_TRUE(router->sliceSizes.isEmpty());
    EXPECT_EQ(second.removed, 1);
}

TEST_F(RouterRemovalTest, FailedNamesStayQueuedAndAreAudited) {
    queue(0, 200);
    // All 200 names go in one slice; the three refused names stay queued, so removed is 197 and
    // stillPending is 3.
    router->failing = {u"n5"_s, u"n6"_s, u"n7"_s};
    RouterRemovalService drain = service(router);
    const RouterRemovalResult result = test::waitFor(drain.drain(), slow);
    EXPECT_EQ(result.removed, 197);
    EXPECT_EQ(result.stillPending, 3);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(queued(u"r1"_s), (QStringList{u"n5"_s, u"n6"_s, u"n7"_s}));
    const QStringList audit = audits();
    ASSERT_EQ(audit.size(), 1);
    EXPECT_TRUE(audit.first().contains(u"\"failed\":3"_s)) << audit.first().toStdString();
    EXPECT_TRUE(audit.first().contains(u"\"error\":"_s));
}

TEST_F(RouterRemovalTest, AnUnreachableRouterStopsTheRunAndKeepsWhatWasDone) {
    queue(0, 450);
    // The lookup fails after one success, so the second slice is recorded and then throws; the run
    // keeps the first 200 removals and stops with 250 left.
    router->failAfter(u"removeHotspotUsersLookup"_s, 1,
                      std::make_exception_ptr(mikrotik::RouterConnectException(
                          mikrotik::RouterConnectFailure::unreachable, u"لا يمكن الوصول إلى الراوتر"_s)));
    RouterRemovalService drain = service(router);
    const RouterRemovalResult result = test::waitFor(drain.drain(), slow);
    EXPECT_EQ(result.removed, 200);
    EXPECT_EQ(result.stillPending, 250);
    EXPECT_EQ(router->sliceSizes.size(), 2);
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(audits().first().contains(u"\"error\":"_s));
}

TEST_F(RouterRemovalTest, TheEmergencyLockRefusalReachesTheCaller) {
    // The lock exception leaves drain() untouched, with all ten names still queued and nothing
    // audited.
    queue(0, 10);
    router->locked = true;
    RouterRemovalService drain = service(router);
    EXPECT_THROW(test::waitFor(drain.drain(), slow), security::EmergencyLockedException);
    EXPECT_EQ(queued(u"r1"_s).size(), 10);
    EXPECT_TRUE(audits().isEmpty());
}

// With an empty queue, drain returns zeros without a router call, an audit record or a notice.
TEST_F(RouterRemovalTest, NothingQueuedMeansNoCallNoRecordNoNotice) {
    RouterRemovalService drain = service(router);
    const RouterRemovalResult result = test::waitFor(drain.drain(), slow);
    EXPECT_EQ(result.removed, 0);
    EXPECT_EQ(result.stillPending, 0);
    EXPECT_FALSE(result.notRun);
    EXPECT_TRUE(router->calls.isEmpty());
    EXPECT_TRUE(audits().isEmpty());
    EXPECT_EQ(routerRemovalNotice(result), std::nullopt);
}

// Three clients that are not a real router: the demo client, the lock-guarded demo and the
// lock-guarded pending-config client. For each, canRun is false, the four names stay queued and no
// notice is produced.
TEST_F(RouterRemovalTest, DemoAndPendingClientsAreNotRun) {
    queue(0, 4);
    auto demo = std::make_shared<InMemoryMikroTikClient>();
    demo->setDemo(true);
    // Supplies a null lock pointer to the guard wrapper.
    const auto noLock = [] { return std::shared_ptr<security::EmergencyLock>(); };
    const std::vector<std::shared_ptr<mikrotik::MikroTikClient>> clients{
        demo, std::make_shared<mikrotik::LockGuardedMikroTikClient>(demo, noLock),
        std::make_shared<mikrotik::LockGuardedMikroTikClient>(std::make_shared<mikrotik::PendingConfigClient>(),
                                                              noLock)};
    for (const auto &client : clients) {
        RouterRemovalService drain = service(client);
        EXPECT_FALSE(drain.canRun());
        const RouterRemovalResult result = test::waitFor(drain.drain(), slow);
        EXPECT_TRUE(result.notRun);
        EXPECT_EQ(result.stillPending, 4);
        EXPECT_EQ(routerRemovalNotice(result), std::nullopt);
    }
    EXPECT_TRUE(demo->calls.isEmpty());
    // isRealRouter sees through the lock-guard wrapper to the real fake router underneath.
    EXPECT_TRUE(RouterRemovalService::isRealRouter(
        std::make_shared<mikrotik::LockGuardedMikroTikClient>(router, noLock)));
}

TEST_F(RouterRemovalTest, ACallDuringARunSharesItAndALaterCallStartsAnother) {
    queue(0, 5);
    // The 50 ms latency keeps the first run in flight while the second drain() is requested, so
    // the two calls share one run and one slice.
    router->setLatency(std::chrono::milliseconds(50));
    RouterRemovalService drain = service(router);
    QCoro::Task<RouterRemovalResult> first = drain.drain();
    QCoro::Task<RouterRemovalResult> second = drain.drain();
    const RouterRemovalResult a = test::waitFor(std::move(first), slow);
    const RouterRemovalResult b = test::waitFor(std::move(second), slow);
    EXPECT_EQ(a.removed, 5);
    EXPECT_EQ(b.removed, 5);
    EXPECT_EQ(router->sliceSizes.size(), 1);

    queue(10, 2);
    // Once the shared run is over, a new call starts a separate run with its own slice.
    EXPECT_EQ(test::waitFor(drain.drain(), slow).removed, 2);
    EXPECT_EQ(router->sliceSizes.size(), 2);
}

TEST_F(RouterRemovalTest, SwitchingTheActiveRouterMidRunLeavesTheNewRoutersQueue) {
    // Both routers hold 450 queued names. The service is bound to r1.
    queue(0, 450, u"r1"_s);
    queue(0, 450, u"r2"_s);
    RouterRemovalService drain = service(router, u"r1"_s);
    // On each slice, a write that makes r2 the active router is started. The run still ends with
    // r1's queue empty and all 450 of r2's names queued.
    router->duringSlice = [this] {
        auto switchRouter = [](std::shared_ptr<db::Database> database) -> QCoro::Task<> {
            co_await database->execute(
                u"INSERT OR REPLACE INTO settings(key, value) VALUES('device.active_router', 'r2')"_s);
        };
        // spawn starts the write without awaiting it, so it lands while the removal is still in
        // progress.
        spawn(switchRouter(db()), u"router switch"_s);
    };
    const RouterRemovalResult result = test::waitFor(drain.drain(), slow);
    EXPECT_EQ(result.removed, 450);
    EXPECT_TRUE(queued(u"r1"_s).isEmpty());
    EXPECT_EQ(queued(u"r2"_s).size(), 450);
}

} // namespace
