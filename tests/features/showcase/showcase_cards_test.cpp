/*
 * These tests check which cards store the container hands out once installShowcase has run. A
 * guest on a vault with no batches gets a ShowcaseCardsRepository that serves the generated
 * demonstration batches and cards, while its writes still throw GuestModeException. Once a real
 * batch exists, the guest still gets the showcase type but reads the real vault, and
 * showcaseActiveProvider reports false. An operator gets a store that is not the showcase type.
 * The last test pins that one store object keeps its first decision, and that showcaseDataProvider
 * builds one data set anchored at the clock's time and returns that same object later.
 */
#include "core/routers/active_router.h"
#include "core/security/lock_exceptions.h"
#include "domain/cards/cards_providers.h"
#include "features/showcase/showcase_cards_repository.h"
#include "features/showcase/showcase_providers.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::showcase;
using cards::CardStatus;
using namespace Qt::StringLiterals;

namespace {

// Each test starts from the base container fixture with the showcase providers installed on top.
class ShowcaseStore : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // This follows the base SetUp so the showcase providers go onto the fixture's container.
        installShowcase(*container);
    }
    // The provider is read again on each call; the third test compares the pointers to see when
    // the store is rebuilt.
    std::shared_ptr<cards::CardsRepository> store() { return read(cards::cardsRepositoryProvider); }
    // Writes one real batch holding one card straight to the database through a plain
    // CardsRepository, outside any account check. The card's username equals the first fixed demo
    // name, so a lookup shows which source answered: MO-900001 for the real card, serial 21 for
    // the demo one.
    void addRealBatch() {
        cards::CardBatch batch;
        batch.id = u"B20261215-001"_s;
        batch.routerId = u"r1"_s;
        batch.createdAt = clock->now();
        batch.profile = u"1h"_s;
        batch.templateId = u"classic"_s;
        batch.settingsJson = u"{}"_s;
        cards::HotspotCard card;
        card.id = u"MO-900001"_s;
        card.serial = 900001;
        card.batchId = batch.id;
        card.username = u"839210000"_s;
        card.password = u"x"_s;
        card.createdAt = card.updatedAt = batch.createdAt;
        // The second constructor argument is a callback that ignores its string.
        cards::CardsRepository plain(db(), [](const QString &) {});
        const QList<cards::HotspotCard> list{card};
        // waitFor blocks until the transaction's coroutine, and so the insert, has finished.
        test::waitFor(db()->transaction([&](db::Transaction txn) -> QCoro::Task<> {
            co_await plain.insertBatchWithCards(batch, list, txn);
        }));
    }
};

TEST_F(ShowcaseStore, GuestOnAnEmptyVaultReadsTheDemoData) {
    account->signInAsGuest();
    std::shared_ptr<cards::CardsRepository> guest = store();
    ASSERT_TRUE(std::dynamic_pointer_cast<ShowcaseCardsRepository>(guest));
    // true here means the guest's store is serving the demonstration data, not the vault.
    EXPECT_TRUE(future(showcaseActiveProvider));

    EXPECT_EQ(test::waitFor(guest->countBatches()), 3);
    // The second argument caps the rows at two; the newest batch, the one ending in -001, comes
    // first.
    const QList<cards::CardBatch> batches = test::waitFor(guest->listBatches(false, 2));
    ASSERT_EQ(batches.size(), 2);
    EXPECT_TRUE(batches[0].id.endsWith(u"-001"_s));
    EXPECT_EQ(test::waitFor(guest->listBatches()).size(), 3);

    // The newest demo batch holds serials 1 to 60, in serial order.
    const QList<cards::HotspotCard> first = test::waitFor(guest->cardsOfBatch(batches[0].id));
    ASSERT_EQ(first.size(), 60);
    EXPECT_EQ(first.first().serial, 1);
    EXPECT_EQ(first.last().serial, 60);
    EXPECT_EQ(test::waitFor(guest->getBatch(batches[1].id))->cardCount, 40);
    // An unknown batch id yields an empty result, not an error.
    EXPECT_FALSE(test::waitFor(guest->getBatch(u"B-none"_s)));
    const QStringList ids{batches[1].id, u"B-none"_s};
    // Unknown ids are left out of the returned map rather than mapped to an empty entry.
    EXPECT_EQ(test::waitFor(guest->batchesByIds(ids)).keys(), QStringList{batches[1].id});

    const QStringList names{u"839210000"_s, u"nobody"_s};
    // The result is keyed by username, and names with no card are absent.
    const QHash<QString, cards::HotspotCard> found = test::waitFor(guest->findByUsernames(names));
    ASSERT_EQ(found.size(), 1);
    const cards::HotspotCard &card = found.value(u"839210000"_s);
    // The first fixed name belongs to serial 21, which is sold through SHOW-R1.
    EXPECT_EQ(card.serial, 21);
    EXPECT_EQ(card.status, CardStatus::Sold);
    EXPECT_EQ(card.resellerId, u"SHOW-R1"_s);

    const QHash<QString, QString> resellers = test::waitFor(guest->resellerNames());
    EXPECT_EQ(resellers.value(u"SHOW-R1"_s), u"متجر النور"_s);
    EXPECT_EQ(resellers.value(u"SHOW-R2"_s), u"كافتيريا الشباب"_s);

    const auto summaries = test::waitFor(guest->allBatchSummaries());
    ASSERT_EQ(summaries.size(), 3);
    // These match the newest batch's split in the data test: 21 printed of 60.
    EXPECT_EQ(summaries.value(batches[0].id).of(CardStatus::Printed), 21);
    EXPECT_EQ(summaries.value(batches[0].id).total(), 60);
    const std::map<CardStatus, qint64> counts = test::waitFor(guest->globalStatusCounts());
    // These are the whole data set's totals: 9+6+4 used and 6+4+2 generated.
    EXPECT_EQ(counts.at(CardStatus::Used), 19);
    EXPECT_EQ(counts.at(CardStatus::Generated), 12);

    // Writes stay refused for the guest.
    const QStringList doomed{u"MO-000001"_s};
    // MO-000001 is a demo card id, yet deletion is still refused for the guest.
    EXPECT_THROW(test::waitFor(guest->deleteCards(doomed)), security::GuestModeException);
}

TEST_F(ShowcaseStore, GuestWithARealBatchAndOperatorsSeeTheRealVault) {
    account->signInAsOperator();
    // An operator never gets the showcase type, and the empty vault shows zero batches.
    EXPECT_FALSE(std::dynamic_pointer_cast<ShowcaseCardsRepository>(store()));
    EXPECT_EQ(test::waitFor(store()->countBatches()), 0);
    EXPECT_FALSE(future(showcaseActiveProvider));

    addRealBatch();
    account->signInAsGuest();
    std::shared_ptr<cards::CardsRepository> guest = store();
    // With a real batch present the guest keeps the showcase type, but it is inactive and reads
    // the single real batch.
    ASSERT_TRUE(std::dynamic_pointer_cast<ShowcaseCardsRepository>(guest));
    EXPECT_FALSE(future(showcaseActiveProvider));
    EXPECT_EQ(test::waitFor(guest->countBatches()), 1);
    const QStringList names{u"839210000"_s};
    // The shared username now resolves to the real card, not to demo serial 21.
    EXPECT_EQ(test::waitFor(guest->findByUsernames(names)).value(u"839210000"_s).id, u"MO-900001"_s);
}

TEST_F(ShowcaseStore, OneDataSetPerRunAndOneDecisionPerStore) {
    account->signInAsGuest();
    // The store is rebuilt once the router scope has been resolved; take the settled one.
    future(routers::routerViewScopeProvider);
    future(routers::activeRouterIdProvider);
    std::shared_ptr<cards::CardsRepository> guest = store();
    EXPECT_TRUE(future(showcaseActiveProvider));
    // The data set is anchored at the fixture clock's current time.
    const std::shared_ptr<const ShowcaseData> data = read(showcaseDataProvider);
    EXPECT_EQ(data->anchor(), clock->now());

    // A batch stored meanwhile does not change the decision of this store object.
    addRealBatch();
    // Even after the vault version is bumped, this store object keeps serving the demo's three
    // batches, and the provider returns the same object.
    cards::bumpVaultVersion(*container);
    EXPECT_EQ(test::waitFor(guest->countBatches()), 3);
    ASSERT_EQ(store().get(), guest.get());
    EXPECT_TRUE(future(showcaseActiveProvider));

    // A rebuilt store decides again, on the same data set.
    account->signInAsOperator();
    account->signInAsGuest();
    EXPECT_FALSE(future(showcaseActiveProvider));
    EXPECT_EQ(read(showcaseDataProvider).get(), data.get());
}

} // namespace
