#include "core/db/app_database.h"
#include "domain/cards/cards_repository.h"
#include "support/database_fixture.h"
#include "support/wait.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cards;
using namespace Qt::StringLiterals;

namespace {

const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1765790000000);

CardBatch makeBatch(const QString &id, std::optional<QString> router, QDateTime at = t0, bool demo = false) {
    CardBatch b;
    b.id = id;
    b.routerId = std::move(router);
    b.createdAt = at;
    b.profile = u"1h"_s;
    b.templateId = u"classic"_s;
    b.settingsJson = u"{\"logo\":\"media/logo-1.png\"}"_s;
    b.routerSynced = true;
    b.isDemo = demo;
    return b;
}

QList<HotspotCard> makeCards(const QString &batchId, int count, qint64 firstSerial) {
    QList<HotspotCard> cards;
    for (int i = 0; i < count; ++i) {
        HotspotCard c;
        c.serial = firstSerial + i;
        c.id = u"MO-"_s + QString::number(c.serial).rightJustified(6, u'0');
        c.batchId = batchId;
        c.username = u"u"_s + QString::number(c.serial);
        c.password = u"p"_s;
        c.profile = u"1h"_s;
        c.createdAt = t0;
        c.updatedAt = t0;
        cards.append(c);
    }
    return cards;
}

QStringList idsOf(const QList<HotspotCard> &cards) {
    QStringList ids;
    for (const HotspotCard &c : cards) {
        ids.append(c.id);
    }
    return ids;
}

class CardsRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        app = test::waitFor(db::AppDatabase::openAt(dir.filePath(u"tavixdesk.db"_s)));
        database = app->db();
        test::waitFor(database->execute(
            u"INSERT INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r2', 'الفرع', 1, 0, 0)"_s));
    }
    void TearDown() override { test::waitFor(app->close()); }

    // A store with r1 active; `view` is the router filter (none = all routers).
    std::shared_ptr<CardsRepository> store(std::optional<QString> view = u"r1"_s, bool guest = false,
                                           QString active = u"r1"_s) {
        auto guestCheck = [guest, this](const QString &action) {
            if (guest) {
                refused.append(action);
                throw AppException(action);
            }
        };
        return std::make_shared<CardsRepository>(
            database, guestCheck,
            [active]() -> QCoro::Task<std::optional<QString>> { co_return active; },
            [view]() -> QCoro::Task<std::optional<QString>> { co_return view; });
    }

    void insert(CardsRepository &repo, CardBatch batch, QList<HotspotCard> cards) {
        test::waitFor(database->transaction([&](db::Transaction txn) -> QCoro::Task<> {
            co_await repo.insertBatchWithCards(batch, cards, txn);
        }));
    }

    qint64 count(const QString &sql) { return test::waitFor(database->queryValue(sql)).toLongLong(); }

    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> app;
    std::shared_ptr<db::Database> database;
    QStringList refused;
};

TEST_F(CardsRepositoryTest, ViewScopeSeparatesRoutersAndAllShowsEveryRouter) {
    auto r1 = store();
    insert(*r1, makeBatch(u"B20261215-001"_s, u"r1"_s), makeCards(u"B20261215-001"_s, 3, 1));
    insert(*r1, makeBatch(u"B20261215-002"_s, u"r2"_s), makeCards(u"B20261215-002"_s, 2, 4));
    // No router given: the batch takes the active router.
    insert(*r1, makeBatch(u"B20261215-003"_s, std::nullopt), makeCards(u"B20261215-003"_s, 1, 6));

    EXPECT_EQ(test::waitFor(r1->countBatches()), 2);
    const auto list = test::waitFor(r1->listBatches());
    ASSERT_EQ(list.size(), 2);
    // Same millisecond: newest id first.
    EXPECT_EQ(list.at(0).id, u"B20261215-003"_s);
    EXPECT_EQ(list.at(0).routerId, u"r1"_s);
    EXPECT_EQ(test::waitFor(r1->globalStatusCounts()).at(CardStatus::Generated), 4);

    auto all = store(std::nullopt);
    EXPECT_EQ(test::waitFor(all->countBatches()), 3);
    EXPECT_EQ(test::waitFor(all->allBatchSummaries()).size(), 3);
    EXPECT_EQ(test::waitFor(all->cardIdsWhere(std::nullopt, {})).size(), 6);
    EXPECT_EQ(test::waitFor(all->statusCountsBefore(t0.addMSecs(1))).at(CardStatus::Generated), 6);
    EXPECT_TRUE(test::waitFor(all->statusCountsBefore(t0)).empty());
    // The active-router-only list ignores the view scope.
    EXPECT_EQ(test::waitFor(all->listBatches(true)).size(), 2);
    EXPECT_EQ(test::waitFor(all->listBatches(false, 1)).size(), 1);

    auto r2 = store(u"r2"_s);
    EXPECT_EQ(test::waitFor(r2->allBatchSummaries()).value(u"B20261215-002"_s).of(CardStatus::Generated), 2);
    // Lookups ignore the scope.
    EXPECT_EQ(test::waitFor(r2->findByUsernames({u"u1"_s, QString(), u"u1"_s, u"nobody"_s})).size(), 1);
    EXPECT_TRUE(test::waitFor(r2->getBatch(u"B20261215-001"_s)).has_value());
}

TEST_F(CardsRepositoryTest, TransitionsOnlyFromAllowedStatusesInChunks) {
    auto repo = store();
    const QList<HotspotCard> cards = makeCards(u"B20261215-001"_s, 1200, 1);
    insert(*repo, makeBatch(u"B20261215-001"_s, u"r1"_s), cards);
    QStringList ids = idsOf(cards);
    ids.append(ids.first()); // repeats count once

    EXPECT_EQ(test::waitFor(repo->transition(ids, CardStatus::Sold, t0, {u"res1"_s, 7.5, u"T1"_s})), 1200);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM cards WHERE status = 'sold' AND reseller_id = 'res1' AND sold_price = 7.5 "
                    u"AND transaction_id = 'T1' AND sold_at IS NOT NULL"_s),
              1200);
    // sold -> printed is not a move the store makes.
    EXPECT_EQ(test::waitFor(repo->transition(ids.mid(0, 10), CardStatus::Printed, t0)), 0);
    EXPECT_EQ(test::waitFor(repo->transition(ids.mid(0, 10), CardStatus::Generated, t0)), 0);
    EXPECT_EQ(test::waitFor(repo->transition({}, CardStatus::Active, t0)), 0);
    EXPECT_EQ(test::waitFor(repo->transition(ids.mid(0, 10), CardStatus::Active, t0)), 10);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM cards WHERE activated_at IS NOT NULL"_s), 10);
    EXPECT_EQ(test::waitFor(repo->transition(ids.mid(0, 5), CardStatus::Used, t0)), 5);
    EXPECT_EQ(test::waitFor(repo->transition(ids.mid(0, 5), CardStatus::Active, t0)), 0);
}

TEST_F(CardsRepositoryTest, CancellingQueuesUnderTheBatchRouterOnce) {
    auto repo = store(); // r1 active
    const QList<HotspotCard> cards = makeCards(u"B20261215-002"_s, 3, 1);
    insert(*repo, makeBatch(u"B20261215-002"_s, u"r2"_s), cards);

    EXPECT_EQ(test::waitFor(repo->transition(idsOf(cards), CardStatus::Cancelled, t0)), 3);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM pending_router_removals WHERE router_id = 'r2'"_s), 3);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM cards WHERE router_removal_pending = 1"_s), 3);
    EXPECT_EQ(test::waitFor(repo->countPendingRemovals()), 0); // r1's queue

    EXPECT_EQ(test::waitFor(repo->transition(idsOf(cards), CardStatus::Cancelled, t0)), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM pending_router_removals"_s), 3);

    auto onR2 = store(u"r2"_s, false, u"r2"_s);
    EXPECT_EQ(test::waitFor(onR2->listPendingRemovals(2)), (QStringList{u"u1"_s, u"u2"_s}));
    EXPECT_EQ(test::waitFor(onR2->clearPendingRemovals({u"u1"_s, u"u1"_s, u"x"_s})), 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM cards WHERE router_removal_pending = 1"_s), 2);
}

TEST_F(CardsRepositoryTest, QueueingTheSameNameTwiceKeepsTheFirstTime) {
    auto repo = store();
    auto queue = [&] {
        const QStringList names{u"a"_s, u"a"_s};
        test::waitFor(database->transaction([&](db::Transaction txn) -> QCoro::Task<> {
            co_await repo->addPendingRemovals(names, u"r1"_s, txn);
        }));
    };
    queue();
    const qint64 first = count(u"SELECT created_at FROM pending_router_removals"_s);
    test::waitUntil([&] { return QDateTime::currentMSecsSinceEpoch() > first; });
    queue();
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM pending_router_removals"_s), 1);
    EXPECT_EQ(count(u"SELECT created_at FROM pending_router_removals"_s), first);
}

TEST_F(CardsRepositoryTest, DeletingQueuesRouterRemovalsAndCascades) {
    auto repo = store();
    insert(*repo, makeBatch(u"B20261215-001"_s, u"r1"_s), makeCards(u"B20261215-001"_s, 3, 1));
    insert(*repo, makeBatch(u"B20261215-002"_s, u"r2"_s), makeCards(u"B20261215-002"_s, 2, 4));

    EXPECT_EQ(test::waitFor(repo->deleteBatch(u"missing"_s, true)), 0);
    EXPECT_EQ(test::waitFor(repo->deleteBatch(u"B20261215-001"_s, true)), 3);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM cards WHERE batch_id = 'B20261215-001'"_s), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM pending_router_removals WHERE router_id = 'r1'"_s), 3);

    EXPECT_EQ(test::waitFor(repo->deleteCards({u"MO-000004"_s, u"MO-000004"_s, u"nope"_s})), 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM pending_router_removals WHERE router_id = 'r2' AND username = 'u4'"_s), 1);
    EXPECT_EQ(count(u"SELECT card_count FROM batches WHERE id = 'B20261215-002'"_s), 0); // card_count kept as given
    EXPECT_EQ(test::waitFor(repo->deleteCards({u"MO-000005"_s}, false)), 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM pending_router_removals WHERE username = 'u5'"_s), 0);
    EXPECT_EQ(test::waitFor(repo->deleteCards({})), 0);
}

// A demo batch carries the active router's id, yet none of its names is on that router: a
// name it shares with a real user there must never be queued, whichever delete runs.
TEST_F(CardsRepositoryTest, DeletingDemoCardsQueuesNoRouterRemoval) {
    auto repo = store();
    insert(*repo, makeBatch(u"D1"_s, u"r1"_s, t0, true), makeCards(u"D1"_s, 2, 1));
    insert(*repo, makeBatch(u"D2"_s, u"r1"_s, t0, true), makeCards(u"D2"_s, 2, 3));
    insert(*repo, makeBatch(u"B1"_s, u"r1"_s), makeCards(u"B1"_s, 1, 5));

    // Cards of a demo batch and of a real one in one delete: only the real one's name.
    EXPECT_EQ(test::waitFor(repo->deleteCards({u"MO-000001"_s, u"MO-000005"_s})), 2);
    EXPECT_EQ(test::rowsOf(database, u"SELECT username FROM pending_router_removals"_s),
              QStringList{u"u5"_s});
    EXPECT_EQ(test::waitFor(repo->deleteBatch(u"D2"_s)), 0);
    EXPECT_EQ(test::waitFor(repo->deleteBatch(u"D1"_s, true)), 0);
    EXPECT_EQ(test::rowsOf(database, u"SELECT username FROM pending_router_removals"_s),
              QStringList{u"u5"_s});
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM cards"_s), 0);
}

TEST_F(CardsRepositoryTest, DuplicateBatchRollsBackTheWholeTransaction) {
    auto repo = store();
    EXPECT_THROW(test::waitFor(database->transaction([&](db::Transaction txn) -> QCoro::Task<> {
                     co_await repo->insertBatchWithCards(makeBatch(u"B20261215-001"_s, u"r1"_s),
                                                         makeCards(u"B20261215-001"_s, 2, 1), txn);
                     co_await repo->insertBatchWithCards(makeBatch(u"B20261215-001"_s, u"r1"_s),
                                                         makeCards(u"B20261215-001"_s, 2, 3), txn);
                 })),
                 db::DatabaseException);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM batches"_s), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM cards"_s), 0);
}

TEST_F(CardsRepositoryTest, GuestWritesAreRefusedWithTheirActionAndChangeNothing) {
    auto owner = store();
    insert(*owner, makeBatch(u"B20261215-001"_s, u"r1"_s), makeCards(u"B20261215-001"_s, 2, 1));
    auto guest = store(u"r1"_s, true);
    const QDateTime at = t0;
    struct Case {
        QString action;
        std::function<QCoro::Task<>()> run;
    };
    const QVariantMap note{{u"note"_s, u"x"_s}};
    const QStringList one{u"MO-000001"_s};
    const QStringList name{u"u1"_s};
    const QString batchId = u"B20261215-001"_s;
    const std::vector<Case> cases{
        {u"تعديل دفعة"_s, [&]() -> QCoro::Task<> { co_await guest->updateBatch(batchId, note); }},
        {u"تعديل كارت"_s, [&]() -> QCoro::Task<> { co_await guest->updateCard(one.first(), QVariantMap(), at); }},
        {u"تغيير حالة كروت"_s, [&]() -> QCoro::Task<> { co_await guest->transition(one, CardStatus::Sold, at); }},
        {u"حذف دفعة"_s, [&]() -> QCoro::Task<> { co_await guest->deleteBatch(batchId, true); }},
        {u"حذف كروت"_s, [&]() -> QCoro::Task<> { co_await guest->deleteCards(one); }},
        {u"تسجيل طباعة دفعة"_s, [&]() -> QCoro::Task<> { co_await guest->markBatchPrinted(batchId, at, false); }},
        {u"تحديث قائمة الحذف من الراوتر"_s, [&]() -> QCoro::Task<> { co_await guest->clearPendingRemovals(name); }},
    };
    for (const Case &c : cases) {
        refused.clear();
        try {
            test::waitFor(c.run());
            ADD_FAILURE() << "not refused: " << c.action.toStdString();
        } catch (const AppException &e) {
            EXPECT_EQ(e.message(), c.action);
        }
        EXPECT_EQ(refused, QStringList{c.action});
    }
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM cards WHERE status = 'generated' AND edited_at IS NULL"_s), 2);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM batches WHERE note = '' AND print_count = 0"_s), 1);
}

TEST_F(CardsRepositoryTest, PrintRecordingUpdatesOnlyColumnsItMayChange) {
    auto repo = store();
    insert(*repo, makeBatch(u"B20261215-001"_s, u"r1"_s), makeCards(u"B20261215-001"_s, 2, 1));
    test::waitFor(repo->transition({u"MO-000001"_s}, CardStatus::Sold, t0));
    test::waitFor(repo->markBatchPrinted(u"B20261215-001"_s, t0, false));
    test::waitFor(repo->markBatchPrinted(u"B20261215-001"_s, t0, true));
    const CardBatch b = *test::waitFor(repo->getBatch(u"B20261215-001"_s));
    EXPECT_EQ(b.printStatus, BatchPrintStatus::Reprinted);
    EXPECT_EQ(b.printCount, 2);
    const auto cards = test::waitFor(repo->cardsOfBatch(u"B20261215-001"_s));
    EXPECT_EQ(cards.at(0).status, CardStatus::Sold);
    EXPECT_EQ(cards.at(1).status, CardStatus::Printed);

    EXPECT_THROW(test::waitFor(repo->updateBatch(u"B20261215-001"_s, {{u"id = 'x', note"_s, u"x"_s}})), AppException);
    EXPECT_THROW(test::waitFor(repo->updateCard(u"MO-000001"_s, {{u"serial"_s, 9}}, t0)), AppException);
    EXPECT_EQ(test::waitFor(repo->updateCard(u"MO-000002"_s, {{u"password"_s, u"new"_s}}, t0.addSecs(60))), 1);
    EXPECT_EQ(count(u"SELECT edited_at FROM cards WHERE id = 'MO-000002'"_s), t0.addSecs(60).toMSecsSinceEpoch());
}

TEST_F(CardsRepositoryTest, WrongRouterImagesAndDemoCounts) {
    auto repo = store();
    insert(*repo, makeBatch(u"B20261215-001"_s, u"r1"_s, t0, true), makeCards(u"B20261215-001"_s, 4, 1));
    EXPECT_TRUE(test::waitFor(repo->isImageReferenced(u"media/logo-1.png"_s)));
    EXPECT_FALSE(test::waitFor(repo->isImageReferenced(u"logo-1.png"_s)));
    EXPECT_FALSE(test::waitFor(repo->isImageReferenced(QString())));
    const DemoDataCounts demo = test::waitFor(repo->demoDataCounts());
    EXPECT_EQ(demo.batches, 1);
    EXPECT_EQ(demo.cards, 0); // card_count of the test batch
    EXPECT_EQ(test::waitFor(repo->listCleanupCandidates()).size(), 1);

    test::waitFor(repo->ensureActiveRouterBatch(makeBatch(u"x"_s, std::nullopt)));
    try {
        test::waitFor(repo->ensureActiveRouterBatch(makeBatch(u"x"_s, u"r2"_s)));
        ADD_FAILURE() << "not refused";
    } catch (const WrongRouterException &e) {
        EXPECT_EQ(e.message(), u"مزامنة هذه الدفعة تخص الراوتر «الفرع» وليس الراوتر النشط — فعّله من مبدّل "
                               u"الراوترات ثم أعد المحاولة"_s);
    }
    EXPECT_EQ(test::waitFor(repo->routerName(u"r9"_s)), u"راوتر محذوف"_s);
}

TEST_F(CardsRepositoryTest, ListingAndCountsUseTheSchemaIndexes) {
    auto plan = [&](const QString &sql) {
        QString text;
        for (const db::Row &row : test::waitFor(database->query(u"EXPLAIN QUERY PLAN "_s + sql, {u"r1"_s}))) {
            text += row.text(u"detail") + u'\n';
        }
        return text;
    };
    EXPECT_TRUE(plan(u"SELECT * FROM batches WHERE batches.router_id = ? ORDER BY created_at DESC, id DESC"_s)
                    .contains(u"idx_batches_router"_s));
    EXPECT_TRUE(plan(u"SELECT c.status AS status, COUNT(*) AS n FROM cards c JOIN batches b ON b.id = c.batch_id "
                     u"WHERE b.router_id = ? GROUP BY c.status"_s)
                    .contains(u"idx_cards_batch"_s));
}

} // namespace
