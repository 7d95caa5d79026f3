#include "core/routers/active_router.h"
#include "core/security/lock_exceptions.h"
#include "domain/cards/cards_providers.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cards;
using namespace Qt::StringLiterals;

namespace {

class CardsProvidersTest : public test::ContainerTest {
protected:
    void addBatch(const QString &id, const QString &router, int cards) {
        CardBatch b;
        b.id = id;
        b.routerId = router;
        b.createdAt = QDateTime::fromMSecsSinceEpoch(1765790000000);
        b.profile = u"1h"_s;
        b.templateId = u"classic"_s;
        b.settingsJson = u"{}"_s;
        QList<HotspotCard> list;
        for (int i = 0; i < cards; ++i) {
            HotspotCard c;
            c.serial = ++serial;
            c.id = u"MO-"_s + QString::number(c.serial);
            c.batchId = id;
            c.username = u"u"_s + QString::number(c.serial);
            c.password = u"p"_s;
            c.profile = u"1h"_s;
            c.createdAt = b.createdAt;
            c.updatedAt = b.createdAt;
            list.append(c);
        }
        std::shared_ptr<CardsRepository> store = read(cardsRepositoryProvider);
        test::waitFor(db()->transaction([&](db::Transaction txn) -> QCoro::Task<> {
            co_await store->insertBatchWithCards(b, list, txn);
        }));
    }
    qint64 serial = 0;
};

TEST_F(CardsProvidersTest, VaultQueriesReloadOnTheVersionAndFollowTheActiveRouter) {
    account->signInAsOperator();
    test::waitFor(db()->execute(
        u"INSERT INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r2', 'b', 1, 0, 0)"_s));
    addBatch(u"B20261215-001"_s, u"r1"_s, 3);
    EXPECT_EQ(future(batchCountProvider), 1);
    EXPECT_EQ(future(batchesProvider).items().size(), 1u);
    EXPECT_FALSE(future(batchesProvider).hasMore());
    EXPECT_EQ(future(batchCardsProvider(u"B20261215-001"_s)).size(), 3);

    addBatch(u"B20261215-002"_s, u"r1"_s, 1);
    EXPECT_EQ(future(batchCountProvider), 1); // not reloaded until the version is raised
    bumpVaultVersion(*container);
    EXPECT_EQ(future(batchCountProvider), 2);
    container->setState(batchesLimitProvider, 1);
    EXPECT_TRUE(future(batchesProvider).hasMore());

    // Another active router: a new store, scoped to it.
    const std::shared_ptr<CardsRepository> before = read(cardsRepositoryProvider);
    test::waitFor(db()->execute(u"INSERT OR REPLACE INTO settings(key, value) VALUES('device.active_router', 'r2')"_s));
    container->setState(routers::activeRouterRevisionProvider, 1);
    EXPECT_EQ(future(routers::activeRouterIdProvider), u"r2"_s);
    EXPECT_EQ(future(batchCountProvider), 0);
    EXPECT_NE(read(cardsRepositoryProvider).get(), before.get());
}

TEST_F(CardsProvidersTest, GuestStoreRefusesWrites) {
    account->signInAsGuest();
    std::shared_ptr<CardsRepository> store = read(cardsRepositoryProvider);
    const QStringList ids{u"MO-1"_s};
    EXPECT_THROW(test::waitFor(store->deleteCards(ids)), security::GuestModeException);
}

} // namespace
