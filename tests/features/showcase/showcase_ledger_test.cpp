/*
 * These tests cover the financials repository a guest gets once installShowcase has run. On an
 * empty vault it is a ShowcaseFinancialsRepository that lists the demo resellers and transactions.
 * Its summary, top resellers, top profiles and daily revenue are checked against sums the fixture
 * builds from ShowcaseData, counting only usage rows. With a real batch in the vault, the guest's
 * showcase repository returns the real, empty ledger. Writes throw GuestModeException in both
 * cases, and an operator never gets the showcase type.
 */
#include "core/security/lock_exceptions.h"
#include "core/utils/formatters.h"
#include "features/financials/financials_providers.h"
#include "features/showcase/showcase_financials_repository.h"
#include "features/showcase/showcase_providers.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavix;
using namespace tavix::showcase;
using namespace tavix::financials;
using namespace Qt::StringLiterals;

namespace {

class ShowcaseLedger : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        installShowcase(*container);
    }
    std::shared_ptr<FinancialsRepository> ledger() { return read(financialsRepositoryProvider); }
    // This is the same provider the repository draws its demonstration rows from.
    std::shared_ptr<const ShowcaseData> data() { return read(showcaseDataProvider); }

    // The demonstration rows that count as revenue and lie in [from, to).
    QList<ShowcaseTransaction> sales(std::optional<QDateTime> from, std::optional<QDateTime> to = std::nullopt) {
        QList<ShowcaseTransaction> rows;
        for (const ShowcaseTransaction &row : data()->transactions()) {
            // Top-ups are left out, so only card use counts as revenue.
            if (row.type == u"usage"_s && ShowcaseData::inRange(row.createdAt, from, to)) {
                rows.append(row);
            }
        }
        return rows;
    }
    void addRealBatch() {
        // A bare batch with no cards is enough to make the vault non-empty for the showcase check.
        run(u"INSERT INTO batches(id, router_id, created_at, card_count, profile, unit_price, unit_cost, "
            u"template_id, settings_json) VALUES('B-REAL', 'r1', 0, 0, '1h', 10, 4, 'classic', '{}')"_s);
    }
};

TEST_F(ShowcaseLedger, AGuestOnAnEmptyVaultReadsTheDemoLedger) {
    account->signInAsGuest();
    std::shared_ptr<FinancialsRepository> guest = ledger();
    ASSERT_TRUE(std::dynamic_pointer_cast<ShowcaseFinancialsRepository>(guest));

    const QList<Reseller> resellers = test::waitFor(guest->listResellers());
    ASSERT_EQ(resellers.size(), 2);
    EXPECT_EQ(resellers[0].id, u"SHOW-R1"_s);
    EXPECT_EQ(resellers[0].commissionPct, 10);
    EXPECT_EQ(test::waitFor(guest->getReseller(u"SHOW-R2"_s, db()))->name, u"كافتيريا الشباب"_s);
    // An unknown reseller id gives an empty result.
    EXPECT_FALSE(test::waitFor(guest->getReseller(u"RS-NONE"_s, db())));

    const QList<FinTransaction> all = test::waitFor(guest->listTransactions());
    ASSERT_EQ(all.size(), data()->transactions().size());
    // All rows come back, newest first, like the demo list.
    EXPECT_EQ(all.first().createdAt, data()->transactions().first().createdAt);
    // The third argument limits the result to three rows.
    EXPECT_EQ(test::waitFor(guest->listTransactions(std::nullopt, std::nullopt, 3)).size(), 3);
    // A start two days past today's midnight lies after every demo row, so nothing comes back.
    EXPECT_TRUE(test::waitFor(guest->listTransactions(data()->today().addDays(2))).isEmpty());
    const auto topUp = std::find_if(all.begin(), all.end(),
                                    [](const FinTransaction &t) { return t.type == TransactionType::topUp; });
    ASSERT_NE(topUp, all.end());
    EXPECT_EQ(topUp->amount, 20000);
    EXPECT_EQ(topUp->deducted, std::nullopt);

    // The figures add up the demonstration's card use rows, not its top-ups.
    const QDateTime weekAgo = data()->today().addDays(-7);
    // Expected summary for the week before today's midnight, built from the same usage rows the
    // repository should read.
    FinancialSummary expected;
    double revenue = 0;
    double cost = 0;
    QHash<QString, qint64> byReseller;
    for (const ShowcaseTransaction &row : sales(weekAgo)) {
        revenue += row.amount;
        cost += row.cost;
        expected.cards += row.cards;
        ++expected.count;
        byReseller[row.resellerId] += row.cards;
    }
    // The comparison expects the money totals rounded by roundMoney, while the card and row counts
    // stay exact.
    expected.revenue = roundMoney(revenue);
    expected.cost = roundMoney(cost);
    EXPECT_EQ(test::waitFor(guest->summary(weekAgo)), expected);

    const QList<ResellerSales> top = test::waitFor(guest->topResellers(weekAgo));
    ASSERT_EQ(top.size(), 2);
    // Top resellers are ordered by cards, most first, and the two resellers split every card sold
    // in the window.
    EXPECT_GE(top[0].cards, top[1].cards);
    EXPECT_EQ(top[0].cards + top[1].cards, expected.cards);
    EXPECT_EQ(top[0].cards, byReseller.value(top[0].reseller.id));

    const QList<ProfileSales> profiles = test::waitFor(guest->topProfiles(weekAgo, 2));
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_GE(profiles[0].cards, profiles[1].cards);

    // Thirty daily points, oldest first, ending at today.
    const QList<DailyPoint> days = test::waitFor(guest->dailyRevenue(clock->now()));
    ASSERT_EQ(days.size(), 30);
    EXPECT_EQ(days.last().day, data()->today());
    EXPECT_EQ(days.first().day, data()->today().addDays(-29));
    double last = 0;
    // Today's revenue is the sum of usage rows in [today, today + 1 day).
    for (const ShowcaseTransaction &row : sales(data()->today(), data()->today().addDays(1))) {
        last += row.amount;
    }
    EXPECT_EQ(days.last().amount, last);

    // Writes are the plain store's, refused for the guest.
    const QVariantMap values{{u"active"_s, 0}};
    // Writes on a demo reseller are still refused for the guest.
    EXPECT_THROW(test::waitFor(guest->updateReseller(u"SHOW-R1"_s, values)), security::GuestModeException);
}

TEST_F(ShowcaseLedger, ARealVaultAndAFullAccountReadTheRealLedger) {
    account->signInAsOperator();
    EXPECT_FALSE(std::dynamic_pointer_cast<ShowcaseFinancialsRepository>(ledger()));
    EXPECT_TRUE(test::waitFor(ledger()->listResellers()).isEmpty());

    addRealBatch();
    account->signInAsGuest();
    std::shared_ptr<FinancialsRepository> guest = ledger();
    ASSERT_TRUE(std::dynamic_pointer_cast<ShowcaseFinancialsRepository>(guest));
    // With the real batch present, the showcase repository returns the real, empty ledger and does
    // not fall back to the demo.
    EXPECT_TRUE(test::waitFor(guest->listResellers()).isEmpty());
    EXPECT_TRUE(test::waitFor(guest->listTransactions()).isEmpty());
    EXPECT_EQ(test::waitFor(guest->summary()), FinancialSummary{});
    // Index 29 is today's point, and it is zero with no real sales.
    EXPECT_EQ(test::waitFor(guest->dailyRevenue(clock->now()))[29].amount, 0);
}

} // namespace
