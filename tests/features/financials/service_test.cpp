/*
 * Exercises FinancialsService against a real database held by the container fixture. It covers
 * card sales and their refusals, rollback when a step inside a sale fails, the guest and
 * emergency-lock gates, cancellation with refunds, usage revenue, top-ups, extra charges, reseller
 * creation and the paged ledger and reseller providers. The fixture adds routers r1 (active) and
 * r2, and resellers RS-A (balance 100, 10% commission) and RS-B (empty, no commission). Helpers
 * build batches and requests and take a snapshot of every table a money action can touch.
 * expectRefusal checks both the thrown type and message and that the snapshot did not move.
 */
#include "features/financials/financials_service.h"

#include "core/security/emergency_lock.h"
#include "core/security/lock_exceptions.h"
#include "domain/cards/cards_providers.h"
#include "features/financials/financials_providers.h"
#include "features/financials/financials_repository.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavix;
using namespace tavix::financials;
using namespace Qt::StringLiterals;
using cards::CardStatus;

namespace {

// Used to show that non-finite amounts and prices are refused like non-positive ones.
const double inf = std::numeric_limits<double>::infinity();

class FinancialsServiceTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        account->signInAsOperator();
        run(u"INSERT OR IGNORE INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r1', 'أ', 0, 0, 0)"_s);
        run(u"INSERT INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r2', 'ب', 1, 0, 0)"_s);
        run(u"INSERT INTO settings(key, value) VALUES('device.active_router', 'r1')"_s);
        addReseller(u"RS-A"_s, u"أحمد"_s, 100, 10);
        addReseller(u"RS-B"_s, u"بكر"_s, 0, 0);
    }

    std::shared_ptr<FinancialsService> service() { return read(financialsServiceProvider); }

    void addReseller(const QString &id, const QString &name, double balance, double commission) {
        run(u"INSERT INTO resellers(id, name, balance, commission_pct, created_at) VALUES(?, ?, ?, ?, 0)"_s,
            {id, name, balance, commission});
    }

    // A batch of `count` cards with serials from `firstSerial`, each card at `cardPrice`.
    void addBatch(const QString &id, int count, qint64 firstSerial, double unitPrice = 15, double cardPrice = 15,
                  QString router = u"r1"_s) {
        // The card price is kept apart from the batch unit price, so a test can give the cards a
        // price of 0 while the batch keeps its own.
        cards::CardBatch b;
        b.id = id;
        b.routerId = router;
        b.createdAt = clock->now();
        b.cardCount = count;
        b.profile = u"1h"_s;
        b.unitPrice = unitPrice;
        b.unitCost = 4;
        b.templateId = u"classic"_s;
        b.settingsJson = u"{}"_s;
        QList<cards::HotspotCard> list;
        for (int i = 0; i < count; ++i) {
            cards::HotspotCard c;
            c.serial = firstSerial + i;
            c.id = cardId(c.serial);
            c.batchId = id;
            c.username = u"u"_s + QString::number(c.serial);
            c.password = u"p"_s;
            c.profile = u"1h"_s;
            c.price = cardPrice;
            c.createdAt = clock->now();
            c.updatedAt = clock->now();
            list.append(c);
        }
        auto store = read(cards::cardsRepositoryProvider);
        test::waitFor(db()->transaction([store, b, list](db::Transaction txn) -> QCoro::Task<> {
            co_await store->insertBatchWithCards(b, list, txn);
        }));
    }
    static QString cardId(qint64 serial) { return u"MO-"_s + QString::number(serial).rightJustified(6, u'0'); }
    // Sets a card's status directly by serial, outside the service, to prepare sold, used or
    // printed cards.
    void setStatus(qint64 serial, CardStatus status) {
        run(u"UPDATE cards SET status = ? WHERE serial = ?"_s, {cards::card_status::value(status), serial});
    }

    // Every request built here targets batch B1; cases that need another batch overwrite batchId.
    SellRequest sale(int count, std::optional<QString> reseller = std::nullopt) {
        SellRequest r;
        r.batchId = u"B1"_s;
        r.count = count;
        r.resellerId = std::move(reseller);
        return r;
    }
    SaleResult sell(SellRequest r) { return test::waitFor(service()->sellCards(std::move(r))); }

    // Everything a money action may change.
    QStringList snapshot() {
        // Each query is ordered so two snapshots compare row by row; the audit log is only
        // counted.
        QStringList all;
        all << rows(u"SELECT id, type, COALESCE(reseller_id, '-'), card_count, amount, cost, deducted, router_id "
                    u"FROM transactions ORDER BY id"_s);
        all << rows(u"SELECT id, balance FROM resellers ORDER BY id"_s);
        all << rows(u"SELECT id, status, COALESCE(transaction_id, '-'), COALESCE(sold_price, '-') FROM cards ORDER BY serial"_s);
        all << rows(u"SELECT COUNT(*) FROM audit_log"_s);
        return all;
    }
    // Orders by created_at, then rowid, so rows written at the same clock time keep their
    // insertion order.
    QStringList ledger(const QString &columns) {
        return rows(u"SELECT "_s + columns + u" FROM transactions ORDER BY created_at, rowid"_s);
    }
    QString balance(const QString &id) { return rows(u"SELECT balance FROM resellers WHERE id = ?"_s, {id}).value(0); }

    // Fails if the action completes. Only the given exception type is caught, so any other type
    // escapes this helper and fails the test on its own.
    template <typename Error, typename Action> void expectRefusal(Action action, const QString &text) {
        const QStringList before = snapshot();
        try {
            test::waitFor(action());
            ADD_FAILURE() << "not refused: " << text.toStdString();
        } catch (const Error &e) {
            EXPECT_EQ(e.message().toStdString(), text.toStdString());
        }
        EXPECT_EQ(snapshot(), before) << text.toStdString();
    }
};

TEST_F(FinancialsServiceTest, EffectiveUnitPriceTakesTheCommissionOff) {
    // The commission comes off the price and the result is rounded to two decimals. 15 at 10%
    // gives 13.5, 10.005 gives 10.01, and a negative commission leaves the price unchanged.
    EXPECT_EQ(FinancialsService::effectiveUnitPrice(15, 10), 13.5);
    EXPECT_EQ(FinancialsService::effectiveUnitPrice(20, 12.5), 17.5);
    EXPECT_EQ(FinancialsService::effectiveUnitPrice(10.005, 0), 10.01);
    EXPECT_EQ(FinancialsService::effectiveUnitPrice(15, -5), 15);
}

TEST_F(FinancialsServiceTest, ASaleWritesItsRowMovesTheCardsAndTakesTheBalance) {
    addBatch(u"B1"_s, 7, 1);
    SellRequest toA = sale(2, u"RS-A"_s);
    toA.note = u"نقداً"_s;
    const SaleResult result = sell(toA);
    // The returned transaction carries no router, while the stored row holds the active router r1.
    // The returned cards still show their status from before the sale, while the table shows them
    // sold. The cost is 8, which is 2 cards × unit cost 4, and the balance drops from 100 to 73.
    EXPECT_EQ(result.transaction.amount, 27); // 2 × 13.5 at 10 %
    EXPECT_EQ(result.transaction.routerId, std::nullopt);
    ASSERT_EQ(result.cards.size(), 2);
    EXPECT_EQ(result.cards[0].status, CardStatus::Generated);
    EXPECT_EQ(balance(u"RS-A"_s), u"73"_s);
    const QString tx = result.transaction.id;
    EXPECT_TRUE(tx.startsWith(u"TX-"_s));
    EXPECT_EQ(ledger(u"type, reseller_id, batch_id, profile, card_count, amount, cost, note, deducted, router_id"_s),
              QStringList{u"sale|RS-A|B1|1h|2|27|8|نقداً|1|r1"_s});
    EXPECT_EQ(rows(u"SELECT status, reseller_id, transaction_id, sold_price, sold_at IS NOT NULL FROM cards "
                   u"WHERE status = 'sold' ORDER BY serial"_s),
              (QStringList{u"sold|RS-A|"_s + tx + u"|13.5|1"_s, u"sold|RS-A|"_s + tx + u"|13.5|1"_s}));
    // The audit details name the sold cards as a range from the first id to the last.
    EXPECT_EQ(rows(u"SELECT action, entity_type, entity_id, details_json FROM audit_log"_s),
              QStringList{u"cards.sold|batch|B1|{\"amount\":27,\"cards\":\"MO-000001..MO-000002\",\"count\":2,"
                          u"\"deducted\":true,\"reseller\":\"RS-A\",\"transaction\":\""_s +
                          tx + u"\",\"unitPrice\":13.5}"_s});

    struct Case {
        const char *name;
        SellRequest request;
        QString expected; // the new row: reseller, cards, amount, deducted
        QString balanceA;
    };
    SellRequest explicitPrice = sale(1, u"RS-A"_s);
    explicitPrice.unitPrice = 12;
    SellRequest noDeduct = sale(1, u"RS-A"_s);
    noDeduct.deductFromBalance = false;
    SellRequest exact = sale(1, u"RS-A"_s);
    exact.unitPrice = 73;
    SellRequest twice = sale(0);
    twice.specificCardIds = QStringList{cardId(7), cardId(7)};
    // The cases run in order on the same ledger and balance, selling cards 3 to 7 one at a time.
    // An explicit 12 takes A from 73 to 61. No deduction and a direct sale leave 61. The lambda
    // runs when the vector is built and sets the price to 61, so A drops to exactly 0. The
    // repeated id 7 sells once, so all 7 cards end up sold.
    const std::vector<Case> cases{
        {"explicit price wins over the commission", explicitPrice, u"RS-A|1|12|1"_s, u"61"_s},
        {"no deduction leaves the balance", noDeduct, u"RS-A|1|13.5|0"_s, u"61"_s},
        {"a direct customer is never deducted", sale(1), u"NULL|1|15|0"_s, u"61"_s},
        {"the whole balance may go", [&] { exact.unitPrice = 61; return exact; }(), u"RS-A|1|61|1"_s, u"0"_s},
        {"repeated ids sell once", twice, u"NULL|1|15|0"_s, u"0"_s},
    };
    for (const Case &c : cases) {
        sell(c.request);
        EXPECT_EQ(ledger(u"reseller_id, card_count, amount, deducted"_s).last(), c.expected) << c.name;
        EXPECT_EQ(balance(u"RS-A"_s), c.balanceA) << c.name;
    }
    EXPECT_EQ(rows(u"SELECT COUNT(*) FROM cards WHERE status = 'sold'"_s), QStringList{u"7"_s});
}

TEST_F(FinancialsServiceTest, SaleRefusalsComeInOrderAndWriteNothing) {
    // B1 has serials 1–3 and B2 has 10–17. With card 2 sold and card 3 used, only card 1 of B1 is
    // available.
    addBatch(u"B1"_s, 3, 1);
    addBatch(u"B2"_s, 8, 10);
    setStatus(2, CardStatus::Sold);
    setStatus(3, CardStatus::Used);
    // Wraps each request in a factory so expectRefusal starts the coroutine inside its try block.
    auto sellOf = [this](SellRequest r) { return [this, r] { return service()->sellCards(r); }; };

    SellRequest zero = sale(0);
    SellRequest freePrice = sale(1);
    freePrice.unitPrice = 0.004;
    SellRequest infinitePrice = sale(1);
    infinitePrice.unitPrice = inf;
    SellRequest noBatch = sale(1);
    noBatch.batchId = u"B9"_s;
    SellRequest foreign = sale(1);
    foreign.specificCardIds = QStringList{cardId(1)};
    for (qint64 s = 10; s < 17; ++s) {
        foreign.specificCardIds->append(cardId(s));
    }
    SellRequest unavailable = sale(1);
    unavailable.specificCardIds = QStringList{cardId(3), cardId(1), cardId(2)};
    SellRequest short100 = sale(1, u"RS-A"_s);
    short100.unitPrice = 100.01;

    // Each request fails exactly one check and passes the checks before it. A price of 0.004 is
    // refused like 0, since it is below one cent. The foreign-card message lists five ids and then
    // an ellipsis. The unavailable cards are listed by serial, not in request order. A printed
    // card is still sellable, and once it is sold no available card is left.
    expectRefusal<ArgumentError>(sellOf(zero), u"العدد يجب أن يكون 1 على الأقل"_s);
    expectRefusal<ArgumentError>(sellOf(freePrice), u"سعر الوحدة يجب أن يكون رقماً أكبر من صفر"_s);
    expectRefusal<ArgumentError>(sellOf(infinitePrice), u"سعر الوحدة يجب أن يكون رقماً أكبر من صفر"_s);
    expectRefusal<StateError>(sellOf(noBatch), u"الدفعة غير موجودة"_s);
    expectRefusal<StateError>(sellOf(sale(5)), u"المتاح 1 كارت فقط من أصل 5 المطلوبة"_s);
    expectRefusal<ArgumentError>(sellOf(foreign), u"كروت لا تنتمي للدفعة B1: MO-000010، MO-000011، MO-000012، "
                                                   u"MO-000013، MO-000014…"_s);
    expectRefusal<StateError>(sellOf(unavailable), u"كروت غير متاحة للبيع: MO-000002 (مباع)، MO-000003 (مستهلك)"_s);
    expectRefusal<StateError>(sellOf(sale(1, u"RS-X"_s)), u"الموزّع غير موجود"_s);
    expectRefusal<StateError>(sellOf(short100), u"رصيد الموزّع أحمد غير كافٍ (100 < 100.01)"_s);
    setStatus(1, CardStatus::Printed);
    sell(sale(1));
    expectRefusal<StateError>(sellOf(sale(1)), u"لا توجد كروت متاحة للبيع في هذه الدفعة"_s);
}

TEST_F(FinancialsServiceTest, AFailureInsideTheSaleRollsEverythingBack) {
    addBatch(u"B1"_s, 3, 1);
    auto sellThree = [this] { return service()->sellCards(sale(3, u"RS-A"_s)); };

    // RAISE(IGNORE) silently skips the status update of card 2, so only 2 of 3 cards change. The
    // service sees the shortfall and refuses, and the unchanged snapshot shows that the balance
    // and the transaction row were rolled back too.
    run(u"CREATE TRIGGER skip_one BEFORE UPDATE OF status ON cards WHEN OLD.serial = 2 BEGIN SELECT RAISE(IGNORE); END"_s);
    expectRefusal<StateError>(sellThree, u"تغيّرت حالة بعض الكروت أثناء البيع (2 من 3) — أعد المحاولة"_s);
    run(u"DROP TRIGGER skip_one"_s);

    // A failing audit insert aborts both a sale and a top-up with a database error and leaves
    // nothing behind, so the audit write happens in the same transaction as the money change.
    run(u"CREATE TRIGGER no_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'audit refused'); END"_s);
    const QStringList before = snapshot();
    EXPECT_THROW(test::waitFor(sellThree()), db::DatabaseException);
    EXPECT_THROW(test::waitFor(service()->topUp(u"RS-A"_s, 5)), db::DatabaseException);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FinancialsServiceTest, GuestsAndTheEmergencyLockAreRefusedBeforeAnyCheck) {
    addBatch(u"B1"_s, 3, 1);
    // Every action carries an invalid argument (count 0, amount 0, -1, an empty name). A guest's
    // message, or the lock's exception, therefore shows that these gates are checked before the
    // arguments.
    const std::vector<std::function<QCoro::Task<>()>> actions{
        [this]() -> QCoro::Task<> { co_await service()->sellCards(sale(0)); },
        [this]() -> QCoro::Task<> {
            const QStringList ids{cardId(1)};
            co_await service()->cancelCards(ids, true);
        },
        [this]() -> QCoro::Task<> {
            co_await service()->recordExtraCharge(0, std::nullopt, false, QString(), QString(), std::nullopt);
        },
        [this]() -> QCoro::Task<> { co_await service()->topUp(u"RS-A"_s, -1); },
        [this]() -> QCoro::Task<> { co_await service()->createReseller(QString(), QString(), 0, 0); },
    };
    account->signInAsGuest();
    for (const auto &action : actions) {
        expectRefusal<security::GuestModeException>(action, u"وضع الضيف للاستعراض فقط — أنشئ حساباً لاستخدام هذه الميزة"_s);
    }
    account->signInAsOperator();
    test::waitFor(read(security::emergencyLockProvider)->lock(u"اختبار"_s));
    const QStringList before = snapshot();
    for (const auto &action : actions) {
        EXPECT_THROW(test::waitFor(action()), security::EmergencyLockedException);
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FinancialsServiceTest, CancellingCreditsBackOnlyWhatTheSaleTook) {
    addBatch(u"B1"_s, 10, 1);
    // With no commission each card counts 15. A takes cards 1–3 for 45 (100 → 55), B takes 4–5
    // without deduction, and a direct customer takes card 6.
    run(u"UPDATE resellers SET commission_pct = 0 WHERE id = 'RS-A'"_s);
    // Three cards to A for 30 taken from the balance, two to B not taken, one to a customer.
    const QString saleA = sell(sale(3, u"RS-A"_s)).transaction.id;
    SellRequest toB = sale(2, u"RS-B"_s);
    toB.deductFromBalance = false;
    sell(toB);
    sell(sale(1));
    setStatus(3, CardStatus::Used);
    ASSERT_EQ(balance(u"RS-A"_s), u"55"_s);

    // Without a refund: the cards go, the money stays.
    EXPECT_EQ(test::waitFor(service()->cancelCards({cardId(1)}, false, u"خطأ"_s)), 1);
    EXPECT_EQ(ledger(u"type"_s).count(u"adjustment"_s), 0);
    EXPECT_EQ(balance(u"RS-A"_s), u"55"_s);

    // A's sold card 2 (card 3 is used and stays), B's two, the customer's, an unsold one.
    const qint64 n = test::waitFor(
        service()->cancelCards({cardId(2), cardId(3), cardId(4), cardId(5), cardId(6), cardId(7)}, true, u"مرتجع"_s));
    EXPECT_EQ(n, 5);
    EXPECT_EQ(ledger(u"type, reseller_id, batch_id, card_count, amount, cost, note, deducted, router_id"_s).mid(3),
              (QStringList{u"adjustment|RS-A|B1|-1|-15|-4|مرتجع|1|r1"_s, u"adjustment|RS-B|B1|-2|-30|-8|مرتجع|0|r1"_s,
                           u"adjustment|NULL|B1|-1|-15|-4|مرتجع|0|r1"_s}));
    EXPECT_EQ(balance(u"RS-A"_s), u"70"_s);
    EXPECT_EQ(balance(u"RS-B"_s), u"0"_s);
    EXPECT_EQ(rows(u"SELECT status FROM cards WHERE serial = 3"_s), QStringList{u"used"_s});
    const QStringList audit = rows(u"SELECT entity_id, details_json FROM audit_log WHERE action = 'cards.cancelled'"_s);
    ASSERT_EQ(audit.size(), 2);
    EXPECT_EQ(audit[0], u"B1|{\"count\":1,\"reason\":\"خطأ\",\"refund\":false}"_s);
    EXPECT_TRUE(audit[1].contains(u"\"sale\":\""_s + saleA + u"\""_s));
    // An unknown id cancels nothing and returns 0.
    EXPECT_EQ(test::waitFor(service()->cancelCards({u"MO-NONE"_s}, true)), 0);
}

TEST_F(FinancialsServiceTest, CardUseWritesOneUsageRowPerBatchAndReseller) {
    // B1 has a unit price of 10 but card prices of 0. B0 has no price at either level.
    addBatch(u"B1"_s, 4, 1, 10, 0);
    addBatch(u"B0"_s, 1, 20, 0, 0);
    auto store = read(cards::cardsRepositoryProvider);
    QList<cards::HotspotCard> used = test::waitFor(store->cardsOfBatch(u"B1"_s));
    used[0].soldPrice = 9;
    used[0].resellerId = u"RS-A"_s;
    used[2].soldPrice = 9;
    used[2].resellerId = u"RS-A"_s;
    used.append(test::waitFor(store->cardsOfBatch(u"B0"_s)));
    const QHash<QString, cards::CardBatch> batches = test::waitFor(store->batchesByIds({u"B1"_s, u"B0"_s}));
    const QDateTime at = clock->now();
    auto svc = service();
    // recordUsageRevenue writes inside the caller's transaction, so the test opens one for it.
    test::waitFor(db()->transaction([svc, used, batches, at](db::Transaction txn) -> QCoro::Task<> {
        co_await svc->recordUsageRevenue(used, batches, at, txn);
    }));
    // Rows are grouped by batch and reseller. A's two cards bring their sold price, 2 × 9 = 18.
    // The two direct cards bring the batch price, 2 × 10 = 20. Each row's cost is 2 × 4 = 8, and
    // B0's priceless card adds no row. Usage rows leave deducted NULL and write no audit entry.
    EXPECT_EQ(ledger(u"type, reseller_id, batch_id, profile, card_count, amount, cost, note, deducted, router_id"_s),
              (QStringList{u"usage|RS-A|B1|1h|2|18|8|استخدام كروت|NULL|r1"_s,
                           u"usage|NULL|B1|1h|2|20|8|استخدام كروت|NULL|r1"_s}));
    EXPECT_EQ(rows(u"SELECT COUNT(*) FROM audit_log"_s), QStringList{u"0"_s});
}

TEST_F(FinancialsServiceTest, TopUpsExtraChargesAndNewResellersCheckTheirAmounts) {
    // 0.004 is refused with the non-positive and infinite amounts, while 20.005 below is kept as
    // 20.01.
    for (double bad : {0.0, -1.0, inf, 0.004}) {
        expectRefusal<ArgumentError>([this, bad] { return service()->topUp(u"RS-A"_s, bad); },
                                     u"المبلغ يجب أن يكون موجباً"_s);
    }
    // An unknown reseller fails on the reference and leaves nothing.
    const QStringList before = snapshot();
    // The unknown reseller is only caught by the database reference, raising a database error
    // rather than a state error.
    EXPECT_THROW(test::waitFor(service()->topUp(u"RS-X"_s, 5)), db::DatabaseException);
    EXPECT_EQ(snapshot(), before);
    test::waitFor(service()->topUp(u"RS-B"_s, 20.005));
    EXPECT_EQ(ledger(u"type, reseller_id, batch_id, profile, card_count, amount, deducted, router_id"_s),
              QStringList{u"topup|RS-B|NULL||0|20.01|NULL|NULL"_s});

    // Returns a factory so each expectRefusal call starts a fresh coroutine.
    auto create = [this](QString name, double commission, double opening) {
        return [this, name, commission, opening]() -> QCoro::Task<> {
            co_await service()->createReseller(name, u"0912"_s, commission, opening);
        };
    };
    // A blank name is reported before the commission of 200 is checked. Commissions of 100.5 and
    // NaN are both outside 0..100.
    expectRefusal<ArgumentError>(create(u"  "_s, 200, -1), u"اسم الموزّع مطلوب"_s);
    expectRefusal<ArgumentError>(create(u"س"_s, 100.5, -1), u"نسبة العمولة يجب أن تكون بين 0 و 100"_s);
    expectRefusal<ArgumentError>(create(u"س"_s, std::nan(""), 0), u"نسبة العمولة يجب أن تكون بين 0 و 100"_s);
    expectRefusal<ArgumentError>(create(u"س"_s, 0, -0.5), u"الرصيد الافتتاحي لا يمكن أن يكون سالباً"_s);
    // Names and phones are trimmed, and the opening 50.125 is stored as 50.13. Only a non-zero
    // opening writes a top-up row, so mid(1), past RS-B's earlier top-up, finds just one new row.
    const Reseller none = test::waitFor(service()->createReseller(u" سالم "_s, u" 0912 "_s, 0, 0));
    const Reseller full = test::waitFor(service()->createReseller(u"نادر"_s, {}, 100, 50.125));
    EXPECT_TRUE(none.id.startsWith(u"RS-"_s));
    EXPECT_EQ(rows(u"SELECT name, phone, balance, commission_pct, active FROM resellers WHERE id IN (?, ?) ORDER BY name"_s,
                   {none.id, full.id}),
              (QStringList{u"سالم|0912|0|0|1"_s, u"نادر||50.13|100|1"_s}));
    EXPECT_EQ(ledger(u"type, reseller_id, amount, note"_s).mid(1),
              QStringList{u"topup|"_s + full.id + u"|50.13|رصيد افتتاحي"_s});

    // An infinite charge is refused as non-positive. 100.5 against A's 100 is refused, with the
    // needed amount shown to two decimals.
    expectRefusal<ArgumentError>(
        [this] { return service()->recordExtraCharge(inf, std::nullopt, true, {}, {}, u"RS-A"_s); },
        u"المبلغ يجب أن يكون أكبر من صفر"_s);
    expectRefusal<StateError>(
        [this] { return service()->recordExtraCharge(100.5, std::nullopt, true, {}, {}, u"RS-A"_s); },
        u"رصيد الموزّع أحمد غير كافٍ (100 < 100.50)"_s);
    // A blank note gets the default note. The charge is written as a usage row with 0 cards,
    // deducted from A (100 → 60) and tied to router r1.
    const FinTransaction extra =
        test::waitFor(service()->recordExtraCharge(40, std::nullopt, true, u"  "_s, u"1h"_s, u"RS-A"_s));
    EXPECT_EQ(extra.note, u"مبلغ إضافي (تعديل كارت)"_s);
    EXPECT_EQ(ledger(u"type, reseller_id, card_count, amount, deducted, router_id"_s).last(),
              u"usage|RS-A|0|40|1|r1"_s);
    EXPECT_EQ(balance(u"RS-A"_s), u"60"_s);
}

TEST_F(FinancialsServiceTest, TheLedgerPageFetchesOneRowMoreAndResellersFollowTheFinanceVersion) {
    // With a limit of 2, two top-ups at distinct seconds fill the page exactly and hasMore stays
    // false. A third top-up only shows once the finance version is bumped, and then the page keeps
    // 2 items but reports more, because one extra row was fetched.
    container->setState(transactionsLimitProvider, 2);
    for (int i = 0; i < 2; ++i) {
        test::waitFor(service()->topUp(u"RS-A"_s, 1));
        clock->advance(std::chrono::seconds(1));
    }
    EXPECT_FALSE(future(transactionsProvider).hasMore());
    test::waitFor(service()->topUp(u"RS-A"_s, 1));
    cards::bumpFinanceVersion(*container);
    const Paged<FinTransaction> page = future(transactionsProvider);
    EXPECT_EQ(page.items().size(), 2u);
    EXPECT_TRUE(page.hasMore());

    // The reseller list keeps its old value after a new reseller is created and only refreshes on
    // a finance version bump; the new reseller then comes first.
    EXPECT_EQ(future(resellersProvider).size(), 2);
    test::waitFor(service()->createReseller(u"آدم"_s, {}, 0, 0));
    EXPECT_EQ(future(resellersProvider).size(), 2);
    cards::bumpFinanceVersion(*container);
    const QList<Reseller> resellers = future(resellersProvider);
    ASSERT_EQ(resellers.size(), 3);
    EXPECT_EQ(resellers[0].name, u"آدم"_s);
}

} // namespace
