#include "domain/cards/card_lookup.h"
#include "domain/cards/cards_providers.h"
#include "support/container_fixture.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cards;
using namespace Qt::StringLiterals;

namespace {

class CardLookupTest : public tavix::test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        run(u"INSERT INTO resellers(id, name, created_at) VALUES('R1', 'أحمد', 0)"_s);
        run(u"INSERT INTO batches(id, created_at, card_count, profile, template_id, settings_json, unit_price, "
            u"time_mode, router_id) VALUES('B1', 0, 1, '1h', 'classic', '{}', 7.5, 'continuous', 'r2')"_s);
    }
    void card(const QString &id, qint64 serial, const QString &username, const QString &batch = u"B1"_s) {
        run(u"INSERT INTO cards(id, serial, batch_id, username, password, profile, reseller_id, created_at, "
            u"updated_at) VALUES(?, ?, ?, ?, 'p', '1h', 'R1', 0, 0)"_s,
            {id, serial, batch, username});
    }
    QStringList found(const QString &query) {
        QStringList out;
        for (const CardLookupResult &r : test::waitFor(service().search(query))) {
            out << r.card.id + (r.exact ? u"*"_s : QString());
        }
        return out;
    }
    CardLookupService service() { return CardLookupService(db()); }
};

TEST_F(CardLookupTest, QueriesAreNormalisedAndWildcardsAreLiteral) {
    card(u"MO-000123"_s, 123, u"x9"_s);
    card(u"MO-000124"_s, 124, u"abcd"_s);
    card(u"MO-000125"_s, 125, u"a%b"_s);
    card(u"MO-000126"_s, 126, u"a_b"_s);
    card(u"MO-000127"_s, 127, u"axb"_s);
    EXPECT_EQ(found(u"١٢٣"_s), (QStringList{u"MO-000123*"_s}));
    EXPECT_EQ(found(u" ab cd "_s), (QStringList{u"MO-000124*"_s}));
    EXPECT_EQ(found(u"%"_s), (QStringList{u"MO-000125"_s}));
    EXPECT_EQ(found(u"a_b"_s), (QStringList{u"MO-000126*"_s}));
    EXPECT_TRUE(found(u"  \u200f "_s).isEmpty());
    EXPECT_EQ(CardLookupService::normalizeQuery(u" ١٬٢ ٣ "_s), u"123"_s);
}

TEST_F(CardLookupTest, ExactMatchesFirstThenNewestSerialAtMostAHundred) {
    for (int i = 1; i <= 120; ++i) {
        card(u"MO-"_s + QString::number(i).rightJustified(6, u'0'), i, u"user"_s + QString::number(i));
    }
    card(u"ZZ-USER"_s, 1000, u"zz"_s);
    card(u"MO-900001"_s, 900001, u"zz-user"_s);
    const QStringList byId = found(u"zz-USER"_s);
    ASSERT_EQ(byId.size(), 2);
    EXPECT_EQ(byId[0], u"ZZ-USER*"_s); // the id in another letter case is exact
    EXPECT_EQ(byId[1], u"MO-900001"_s); // the user name in another case is only a match

    const QStringList many = found(u"user"_s);
    ASSERT_EQ(many.size(), 100);
    EXPECT_EQ(many[0], u"MO-900001"_s);
    EXPECT_EQ(many[1], u"ZZ-USER"_s);
    EXPECT_EQ(many.last(), u"MO-000023"_s);
}

TEST_F(CardLookupTest, ResultsCarryResellerPriceAndModeEvenForOtherRouters) {
    card(u"MO-000001"_s, 1, u"u1"_s);
    run(u"PRAGMA foreign_keys = OFF"_s);
    card(u"MO-000002"_s, 2, u"u2"_s, u"gone"_s);
    const QList<CardLookupResult> results = test::waitFor(service().search(u"u"_s));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].card.id, u"MO-000002"_s);
    EXPECT_EQ(results[0].batchPrice, std::nullopt);
    EXPECT_EQ(results[0].batchTimeMode, CardTimeMode::Usage);
    EXPECT_EQ(results[1].resellerName, u"أحمد"_s);
    EXPECT_EQ(results[1].batchPrice, 7.5);
    EXPECT_EQ(results[1].batchTimeMode, CardTimeMode::Continuous);
}

TEST_F(CardLookupTest, TheProviderSearchesAgainAfterAVaultChange) {
    card(u"MO-000001"_s, 1, u"u1"_s);
    EXPECT_EQ(future(cardLookupProvider(u"u"_s)).size(), 1);
    card(u"MO-000002"_s, 2, u"u2"_s);
    bumpVaultVersion(*container);
    EXPECT_EQ(future(cardLookupProvider(u"u"_s)).size(), 2);
}

} // namespace
