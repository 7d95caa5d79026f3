// The card lookup through its controller over a real vault file: the debounce on the test
// clock, the query forms, the result cards' lines, and the online, validity and pending-removal
// pills read from the simulated router.

#include "core/utils/formatters.h"
#include "features/vault/card_lookup_controller.h"
#include "vault_router_fixture.h"

#include <QAbstractItemModelTester>

using namespace tavix;
using namespace tavix::vault;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using cards::CardStatus;

namespace {

// The lookup tests run against a vault and a simulated router from VaultRouterTest.
class CardLookupScreenTest : public test::VaultRouterTest {
protected:
    // Every card goes into batch S1. INSERT OR IGNORE creates S1 on the first call and leaves it
    // alone on later ones. Passwords are empty.
    void sqlCard(const QString &id, qint64 serial, const QString &username) {
        run(u"INSERT OR IGNORE INTO batches(id, created_at, card_count, profile, template_id, settings_json, "
            u"router_id) VALUES('S1', 0, 0, '1h', 'classic', '{}', 'r1')"_s);
        run(u"INSERT INTO cards(id, serial, batch_id, username, password, profile, created_at, updated_at) "
            u"VALUES(?, ?, 'S1', ?, '', '1h', 0, 0)"_s,
            {id, serial, username});
    }
    // Result card ids in the order the model shows them.
    QStringList shown(CardLookupController &lookup) {
        QStringList out;
        for (const QVariantMap &row : lookup.results()->rows()) {
            out << row.value(u"cardId"_s).toString();
        }
        return out;
    }
    static QStringList pillTexts(const QVariantMap &row) {
        QStringList out;
        for (const QVariant &p : row.value(u"pills"_s).toList()) {
            out << p.toMap().value(u"text"_s).toString();
        }
        return out;
    }
    // Any phase but loading counts as settled, including prompt and empty.
    bool settled(CardLookupController &lookup) { return lookup.phase() != u"loading"_s; }
};

TEST_F(CardLookupScreenTest, TypingWaitsForAQuietSpellWhileSearchAndClearActAtOnce) {
    sqlCard(u"MO-000001"_s, 1, u"x123y"_s);
    sqlCard(u"MO-000123"_s, 123, u"zed"_s);
    sqlCard(u"MO-000200"_s, 200, u"a%b"_s);
    sqlCard(u"MO-000201"_s, 201, u"a_b"_s);
    sqlCard(u"MO-000202"_s, 202, u"axb"_s);
    CardLookupController lookup(*container);
    QAbstractItemModelTester tester(lookup.results(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(lookup.phase(), u"prompt"_s);

    // A burst of keys: one query, 250 ms after the last.
    for (const QString &typed : {u"1"_s, u"١٢"_s, u"١٢٣"_s}) {
        // Edits come at 0, 100 and 200 ms, and the loop ends at 300 ms.
        lookup.edit(typed);
        clock->advance(100ms);
    }
    // That reaches 449 ms, 249 ms after the last edit, so no search has run yet; one more
    // millisecond reaches the 250 ms quiet spell.
    clock->advance(149ms);
    EXPECT_EQ(lookup.searches(), 0);
    EXPECT_EQ(lookup.phase(), u"prompt"_s);
    clock->advance(1ms);
    EXPECT_EQ(lookup.searches(), 1);
    // The Arabic-Indic digits typed last are searched as the ASCII query 123.
    EXPECT_EQ(lookup.query(), u"123"_s);
    ASSERT_TRUE(test::waitUntil([&] { return lookup.phase() == u"ready"_s; }));
    // The card with serial 123 comes before the username that only contains 123, and only it
    // carries that pill.
    EXPECT_EQ(shown(lookup), (QStringList{u"MO-000123"_s, u"MO-000001"_s}));
    EXPECT_TRUE(pillTexts(lookup.results()->get(0)).contains(u"تطابق تام"_s));
    EXPECT_FALSE(pillTexts(lookup.results()->get(1)).contains(u"تطابق تام"_s));

    // The wildcards match only themselves; the search action does not wait.
    lookup.submit(u"%"_s);
    ASSERT_TRUE(test::waitUntil([&] { return settled(lookup); }));
    // % matches only the literal a%b, and _ matches a_b but not axb.
    EXPECT_EQ(shown(lookup), QStringList{u"MO-000200"_s});
    lookup.submit(u"_"_s);
    ASSERT_TRUE(test::waitUntil([&] { return settled(lookup); }));
    EXPECT_EQ(shown(lookup), QStringList{u"MO-000201"_s});
    lookup.submit(u"nothing-here"_s);
    ASSERT_TRUE(test::waitUntil([&] { return settled(lookup); }));
    EXPECT_EQ(lookup.phase(), u"empty"_s);

    // A blank submission goes back to the prompt without a search.
    lookup.submit(u"   "_s);
    EXPECT_EQ(lookup.phase(), u"prompt"_s);
    lookup.edit(u"zed"_s);
    // clear drops the edit still waiting, so a full second later no search has run.
    lookup.clear();
    clock->advance(1s);
    EXPECT_EQ(lookup.phase(), u"prompt"_s);
    EXPECT_EQ(lookup.results()->count(), 0);
    // One debounced search plus three submissions make four.
    EXPECT_EQ(lookup.searches(), 4);
}

TEST(ResultCard, TitlePriceAndResellerLines) {
    auto facts = [](const QVariantMap &row) {
        QStringList out;
        for (const QVariant &f : row.value(u"facts"_s).toList()) {
            out << f.toMap().value(u"key"_s).toString() + u"="_s + f.toMap().value(u"value"_s).toString();
        }
        return out;
    };
    const QDateTime at(QDate(2026, 5, 1), QTime(10, 0));
    cards::CardLookupResult r;
    r.card.id = u"MO-000007"_s;
    r.card.serial = 7;
    r.card.batchId = u"B1"_s;
    r.card.username = u"u7"_s;
    r.card.password = u"u7"_s;
    r.card.profile = u"day"_s;
    r.card.createdAt = at;
    r.card.updatedAt = at;
    r.batchPrice = 15;

    // The first call passes false, and the password equals the username; the title is then the
    // username alone, and the price fact shows batchPrice.
    QVariantMap row = resultCardOf(r, false, std::nullopt, u"ج"_s, at);
    EXPECT_EQ(row.value(u"title"_s), u"u7"_s);
    EXPECT_EQ(row.value(u"subtitle"_s), u"MO-000007 • #7"_s);
    EXPECT_EQ(facts(row), (QStringList{u"الدفعة=B1"_s, u"البروفايل=day"_s, u"السعر="_s + fmtMoney(15, u"ج"_s),
                                       u"الإنشاء="_s + fmtDate(at)}));

    r.card.password = u"secret"_s;
    r.card.status = CardStatus::Sold;
    r.card.soldAt = at;
    r.batchPrice = std::nullopt;
    // Here the flag is true and the password differs; the title adds the password after three
    // spaces, and a null batchPrice shows as 0.
    row = resultCardOf(r, true, std::nullopt, u"ج"_s, at);
    EXPECT_EQ(row.value(u"title"_s), u"u7   secret"_s);
    EXPECT_TRUE(facts(row).contains(u"السعر="_s + fmtMoney(0, u"ج"_s)));
    EXPECT_TRUE(facts(row).contains(u"الموزّع=عميل مباشر"_s));
    EXPECT_TRUE(facts(row).contains(u"البيع="_s + fmtDateTime(at)));
    // The second pill is the same online label the router test expects for a user in the active
    // list.
    EXPECT_EQ(row.value(u"pills"_s).toList().value(1).toMap().value(u"text"_s), u"متصل الآن"_s);
}

TEST_F(CardLookupScreenTest, RouterPillsShowForContinuousOnlineAndPendingCards) {
    // C1 is a continuous-mode batch, while U1 is an ordinary batch holding two cards.
    vault(batchOf(u"C1"_s, {{u"look1"_s, CardStatus::Sold}}).inMode(CardTimeMode::Continuous));
    vault(batchOf(u"U1"_s, {{u"look2"_s, CardStatus::Sold}, {u"look3"_s, CardStatus::Sold}}));
    routerUser(u"look1"_s, {{u"comment"_s, u"1440"_s}, {u"email"_s, u"new@vuvazuv.net"_s}});
    routerUser(u"look2"_s, {{u"comment"_s, u"1440"_s}, {u"email"_s, u"new@vuvazuv.net"_s}});
    routerUser(u"look3"_s);
    // Only look2 appears in the router's active list.
    router->sim.addRow(test::simActiveMenu, {{u"user"_s, u"look2"_s}, {u"mac-address"_s, u"AA:00"_s}});
    // look3 is cancelled in the vault while it still exists as a router user.
    test::waitFor(read(cards::cardsRepositoryProvider)
                      ->transition({u"MO-look3"_s}, CardStatus::Cancelled, clock->now()));

    CardLookupController lookup(*container);
    lookup.submit(u"look"_s);
    auto pillsOf = [&](const QString &id) {
        for (const QVariantMap &row : lookup.results()->rows()) {
            if (row.value(u"cardId"_s) == id) {
                return pillTexts(row);
            }
        }
        return QStringList{};
    };
    // Router reads take longer, hence the slow wait.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return pillsOf(u"MO-look1"_s).contains(u"لم يُستخدم بعد"_s) && pillsOf(u"MO-look2"_s).size() == 2;
        },
        slow));
    // look1 shows its status, its continuous mode, and a pill for a card not yet used, since it is
    // not in the active list.
    EXPECT_EQ(pillsOf(u"MO-look1"_s), (QStringList{cards::card_status::label(CardStatus::Sold),
                                                   u"متواصل من أول دخول"_s, u"لم يُستخدم بعد"_s}));
    // A usage batch's card gets no validity, even with the same router user.
    EXPECT_EQ(pillsOf(u"MO-look2"_s),
              (QStringList{cards::card_status::label(CardStatus::Sold), u"متصل الآن"_s}));
    // A cancelled card that is still on the router gets the pending-removal pill.
    EXPECT_EQ(pillsOf(u"MO-look3"_s),
              (QStringList{cards::card_status::label(CardStatus::Cancelled), u"بانتظار الحذف من الراوتر"_s}));
}

} // namespace
