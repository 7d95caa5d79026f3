#include "features/financials/financials_repository.h"

#include "core/utils/app_exception.h"
#include "support/database_fixture.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace tavix;
using namespace tavix::financials;
using namespace Qt::StringLiterals;

namespace {

const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1765790000000);

QVariantMap txRow() {
    return {{u"id"_s, u"TX-1"_s},      {u"type"_s, u"usage"_s},     {u"amount"_s, 12.5},
            {u"created_at"_s, qint64(1765790000000)}};
}

TEST(LedgerRecords, StoredTypesReadExactlyAndEverythingElseIsAnAdjustment) {
    const std::vector<std::pair<QString, TransactionType>> cases{
        {u"sale"_s, TransactionType::sale},         {u"usage"_s, TransactionType::usage},
        {u"topup"_s, TransactionType::topUp},       {u"purchase"_s, TransactionType::purchase},
        {u"refund"_s, TransactionType::refund},     {u"adjustment"_s, TransactionType::adjustment},
        {u"topUp"_s, TransactionType::adjustment},  {u"SALE"_s, TransactionType::adjustment},
        {u"gift"_s, TransactionType::adjustment},   {QString(), TransactionType::adjustment},
    };
    for (const auto &[text, type] : cases) {
        EXPECT_EQ(transaction_type::fromValue(text), type) << text.toStdString();
    }
}

TEST(LedgerRecords, OptionalColumnsReadTheirDefaults) {
    struct Case {
        const char *name;
        QVariant deducted; // invalid: the column is absent
        std::optional<bool> expected;
    };
    const std::vector<Case> cases{
        {"absent", QVariant(), std::nullopt},
        {"null", QVariant(QMetaType::fromType<qint64>()), std::nullopt},
        {"one", QVariant(qint64(1)), true},
        {"zero", QVariant(qint64(0)), false},
        {"two", QVariant(qint64(2)), false},
    };
    for (const Case &c : cases) {
        QVariantMap row = txRow();
        if (c.deducted.isValid()) {
            row.insert(u"deducted"_s, c.deducted);
        }
        const FinTransaction t = FinTransaction::fromRow(row);
        EXPECT_EQ(t.deducted, c.expected) << c.name;
        EXPECT_EQ(t.profile, QString()) << c.name;
        EXPECT_EQ(t.cardCount, 0) << c.name;
        EXPECT_EQ(t.cost, 0.0) << c.name;
        EXPECT_EQ(t.routerId, std::nullopt) << c.name;
    }

    QVariantMap reseller{{u"id"_s, u"RS-1"_s}, {u"name"_s, u"النور"_s}, {u"created_at"_s, qint64(5)},
                         {u"balance"_s, qint64(20)}};
    for (const auto &[active, expected] : std::vector<std::pair<QVariant, bool>>{
             {QVariant(QMetaType::fromType<qint64>()), true}, {qint64(0), false}, {qint64(2), false}, {qint64(1), true}}) {
        reseller.insert(u"active"_s, active);
        const Reseller r = Reseller::fromRow(reseller);
        EXPECT_EQ(r.active, expected) << active.toString().toStdString();
        EXPECT_EQ(r.balance, 20.0);
        EXPECT_EQ(r.phone, QString());
    }
}

TEST(LedgerRecords, RequiredColumnsOfTheWrongTypeFail) {
    for (const auto &[column, value] : std::vector<std::pair<QString, QVariant>>{
             {u"amount"_s, u"abc"_s}, {u"amount"_s, QVariant(QMetaType::fromType<double>())},
             {u"created_at"_s, u"yesterday"_s}, {u"id"_s, qint64(7)}}) {
        QVariantMap row = txRow();
        row.insert(column, value);
        EXPECT_THROW(FinTransaction::fromRow(row), FormatError) << column.toStdString();
    }
    QVariantMap integral = txRow();
    integral.insert(u"amount"_s, qint64(12));
    EXPECT_EQ(FinTransaction::fromRow(integral).amount, 12.0);
}

class LedgerStoreTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        run(u"INSERT OR IGNORE INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r1', 'الرئيسي', 0, 0, 0)"_s);
        run(u"INSERT INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r2', 'الفرع', 1, 0, 0)"_s);
        run(u"INSERT INTO settings(key, value) VALUES('device.active_router', 'r1')"_s);
        addBatch(u"B-R2"_s, u"r2"_s);
        addBatch(u"B-R1"_s, u"r1"_s);
    }

    void addBatch(const QString &id, const QString &router) {
        run(u"INSERT INTO batches(id, router_id, created_at, card_count, profile, unit_price, unit_cost, "
            u"template_id, settings_json) VALUES(?, ?, 0, 0, '1h', 10, 4, 'classic', '{}')"_s,
            {id, router});
    }
    void addReseller(const QString &id, const QString &name, double balance = 0) {
        run(u"INSERT INTO resellers(id, name, balance, created_at) VALUES(?, ?, ?, 0)"_s, {id, name, balance});
    }

    std::shared_ptr<FinancialsRepository> store(std::optional<QString> view = u"r1"_s, bool guest = false) {
        auto check = [this, guest](const QString &action) {
            if (guest) {
                refused.append(action);
                throw StateError(action);
            }
        };
        return std::make_shared<FinancialsRepository>(
            db(), check, [view]() -> QCoro::Task<std::optional<QString>> { co_return view; });
    }

    static FinTransaction tx(QString id, TransactionType type, std::optional<QString> batch, double amount,
                             QDateTime at = t0, std::optional<QString> reseller = std::nullopt, qint64 cards = 1) {
        FinTransaction t;
        t.id = std::move(id);
        t.type = type;
        t.batchId = std::move(batch);
        t.resellerId = std::move(reseller);
        t.amount = amount;
        t.cost = amount / 2;
        t.cardCount = cards;
        t.createdAt = at;
        return t;
    }

    void insert(FinancialsRepository &repo, QList<FinTransaction> rows) {
        test::waitFor(db()->transaction([&repo, rows](db::Transaction txn) -> QCoro::Task<> {
            for (const FinTransaction &t : rows) {
                co_await repo.insertTransaction(t, txn);
            }
        }));
    }

    static QStringList idsOf(const QList<FinTransaction> &rows) {
        QStringList ids;
        for (const FinTransaction &t : rows) {
            ids.append(t.id);
        }
        return ids;
    }

    QStringList refused;
};

TEST_F(LedgerStoreTest, RowsLandOnTheirBatchsRouterOrTheActiveOneAndTopUpsAreGlobal) {
    addReseller(u"RS-A"_s, u"أحمد"_s);
    auto r1 = store();
    insert(*r1, {tx(u"TX-1"_s, TransactionType::sale, u"B-R2"_s, 30),
                 tx(u"TX-2"_s, TransactionType::usage, std::nullopt, 20),
                 tx(u"TX-3"_s, TransactionType::topUp, std::nullopt, 500, t0, u"RS-A"_s, 0),
                 tx(u"TX-4"_s, TransactionType::adjustment, std::nullopt, -5),
                 tx(u"TX-5"_s, TransactionType::usage, u"B-R2"_s, 7)});
    EXPECT_EQ(rows(u"SELECT id, COALESCE(router_id, 'NULL') FROM transactions ORDER BY id"_s),
              (QStringList{u"TX-1|r2"_s, u"TX-2|r1"_s, u"TX-3|NULL"_s, u"TX-4|NULL"_s, u"TX-5|r2"_s}));

    // Global rows show in every router's list.
    EXPECT_EQ(idsOf(test::waitFor(r1->listTransactions())), (QStringList{u"TX-4"_s, u"TX-3"_s, u"TX-2"_s}));
    EXPECT_EQ(idsOf(test::waitFor(store(u"r2"_s)->listTransactions())),
              (QStringList{u"TX-5"_s, u"TX-4"_s, u"TX-3"_s, u"TX-1"_s}));
    EXPECT_EQ(test::waitFor(store(std::nullopt)->listTransactions()).size(), 5);
    // The limit cuts the newest-first list.
    EXPECT_EQ(idsOf(test::waitFor(r1->listTransactions(std::nullopt, std::nullopt, 2))),
              (QStringList{u"TX-4"_s, u"TX-3"_s}));

    // Revenue counts usage rows of the router only; the top-up counts nowhere.
    EXPECT_EQ(test::waitFor(r1->summary()), (FinancialSummary{20, 10, 1, 1}));
    EXPECT_EQ(test::waitFor(store(u"r2"_s)->summary()), (FinancialSummary{7, 3.5, 1, 1}));
    EXPECT_EQ(test::waitFor(store(std::nullopt)->summary()), (FinancialSummary{27, 13.5, 2, 2}));
}

TEST_F(LedgerStoreTest, SummaryCountsUsageAndRefundsWithinItsBounds) {
    auto all = store(std::nullopt);
    const FinancialSummary empty = test::waitFor(all->summary());
    EXPECT_EQ(empty, FinancialSummary{});
    EXPECT_EQ(empty.margin(), 0);

    insert(*all, {tx(u"TX-1"_s, TransactionType::usage, u"B-R1"_s, 10.004, t0.addDays(-1)),
                  tx(u"TX-2"_s, TransactionType::usage, u"B-R1"_s, 20, t0),
                  tx(u"TX-3"_s, TransactionType::refund, u"B-R1"_s, -5, t0.addDays(400), std::nullopt, -1),
                  tx(u"TX-4"_s, TransactionType::sale, u"B-R1"_s, 99, t0)});
    // `from` alone has no upper bound; the refund adds with its own sign but is no usage row.
    const FinancialSummary since = test::waitFor(all->summary(t0));
    EXPECT_EQ(since, (FinancialSummary{15, 7.5, 0, 1}));
    EXPECT_DOUBLE_EQ(since.margin(), 0.5);
    EXPECT_EQ(test::waitFor(all->summary(std::nullopt, t0)), (FinancialSummary{10, 5, 1, 1}));
    EXPECT_EQ(test::waitFor(all->summary(t0.addDays(-1), t0.addDays(1))), (FinancialSummary{30, 15, 2, 2}));
}

TEST_F(LedgerStoreTest, TopResellersKeepsResellersWithoutRowsOfTheRouterInView) {
    addReseller(u"RS-A"_s, u"أحمد"_s);
    addReseller(u"RS-B"_s, u"بكر"_s);
    addReseller(u"RS-C"_s, u"جمال"_s);
    auto r1 = store();
    insert(*r1, {tx(u"TX-1"_s, TransactionType::usage, u"B-R1"_s, 30, t0, u"RS-A"_s, 3),
                 tx(u"TX-2"_s, TransactionType::usage, u"B-R1"_s, 10.01, t0, u"RS-A"_s, 1),
                 tx(u"TX-3"_s, TransactionType::usage, u"B-R2"_s, 90, t0, u"RS-B"_s, 9),
                 tx(u"TX-4"_s, TransactionType::usage, u"B-R1"_s, 90, t0.addDays(-2), u"RS-C"_s, 9),
                 tx(u"TX-5"_s, TransactionType::sale, u"B-R1"_s, 90, t0, u"RS-C"_s, 9)});
    const QList<ResellerSales> top = test::waitFor(r1->topResellers(t0.addDays(-1)));
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0].reseller.id, u"RS-A"_s);
    EXPECT_EQ(top[0].cards, 4);
    EXPECT_EQ(top[0].revenue, 40.01);
    EXPECT_EQ(top[0].count, 2);
    for (int i : {1, 2}) {
        EXPECT_EQ(top[i].cards, 0);
        EXPECT_EQ(top[i].revenue, 0);
        EXPECT_EQ(top[i].count, 0);
    }

    const QList<ProfileSales> profiles = test::waitFor(store(std::nullopt)->topProfiles(t0.addDays(-1)));
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0], (ProfileSales{QString(), 13, 130.01}));
}

TEST_F(LedgerStoreTest, DailyRevenueHasThirtyLocalDaysAcrossAClockChange) {
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // Summer time starts on 29 March 2026 at 02:00: that day has 23 hours.
    const QDateTime now(QDate(2026, 3, 30), QTime(12, 0));
    auto at = [](int day, int hour, int minute) { return QDateTime(QDate(2026, 3, day), QTime(hour, minute)); };
    auto all = store(std::nullopt);
    insert(*all, {tx(u"TX-1"_s, TransactionType::usage, u"B-R1"_s, 1, at(28, 23, 59)),
                  tx(u"TX-2"_s, TransactionType::usage, u"B-R1"_s, 2, at(29, 0, 30)),
                  tx(u"TX-3"_s, TransactionType::usage, u"B-R1"_s, 4, at(29, 23, 30), std::nullopt, 2),
                  tx(u"TX-4"_s, TransactionType::refund, u"B-R1"_s, -0.5, at(30, 0, 10), std::nullopt, 0),
                  tx(u"TX-5"_s, TransactionType::usage, u"B-R1"_s, 8, at(30, 23, 59)),
                  tx(u"TX-6"_s, TransactionType::usage, u"B-R1"_s, 16, at(31, 0, 0)),
                  tx(u"TX-7"_s, TransactionType::usage, u"B-R1"_s, 32, now.addDays(-30)),
                  tx(u"TX-8"_s, TransactionType::sale, u"B-R1"_s, 64, at(30, 9, 0))});
    const QList<DailyPoint> points = test::waitFor(all->dailyRevenue(now));
    ASSERT_EQ(points.size(), 30);
    EXPECT_EQ(points.first().day, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    EXPECT_EQ(points.last().day, QDateTime(QDate(2026, 3, 30), QTime(0, 0)));
    EXPECT_EQ(points[27], (DailyPoint{QDateTime(QDate(2026, 3, 28), QTime(0, 0)), 1, 1}));
    EXPECT_EQ(points[28], (DailyPoint{QDateTime(QDate(2026, 3, 29), QTime(0, 0)), 6, 3}));
    EXPECT_EQ(points[29], (DailyPoint{QDateTime(QDate(2026, 3, 30), QTime(0, 0)), 7.5, 1}));
    double total = 0;
    for (const DailyPoint &p : points) {
        total += p.amount;
    }
    EXPECT_EQ(total, 14.5); // nothing from tomorrow or before the first day
    EXPECT_EQ(test::waitFor(store(u"r2"_s)->dailyRevenue(now))[29].amount, 0);
    if (previous.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", previous);
    }
    tzset();
}

TEST_F(LedgerStoreTest, EqualTimesListByDescendingIdAndBalancesRoundToCents) {
    auto r1 = store();
    insert(*r1, {tx(u"TX-B"_s, TransactionType::usage, u"B-R1"_s, 1), tx(u"TX-C"_s, TransactionType::usage, u"B-R1"_s, 1),
                 tx(u"TX-A"_s, TransactionType::usage, u"B-R1"_s, 1),
                 tx(u"TX-Z"_s, TransactionType::usage, u"B-R1"_s, 1, t0.addMSecs(-1))});
    EXPECT_EQ(idsOf(test::waitFor(r1->listTransactions())),
              (QStringList{u"TX-C"_s, u"TX-B"_s, u"TX-A"_s, u"TX-Z"_s}));
    EXPECT_EQ(idsOf(test::waitFor(r1->listTransactions(t0))), (QStringList{u"TX-C"_s, u"TX-B"_s, u"TX-A"_s}));
    EXPECT_EQ(idsOf(test::waitFor(r1->listTransactions(std::nullopt, t0))), QStringList{u"TX-Z"_s});

    addReseller(u"RS-A"_s, u"أحمد"_s, 20);
    test::waitFor(db()->transaction([r1](db::Transaction txn) -> QCoro::Task<> {
        co_await r1->adjustBalance(u"RS-A"_s, -10.125, txn);
        co_await r1->adjustBalance(u"RS-NONE"_s, 5, txn);
    }));
    EXPECT_EQ(rows(u"SELECT balance FROM resellers"_s), QStringList{u"9.87"_s});
    const std::optional<Reseller> read = test::waitFor(r1->getReseller(u"RS-A"_s, db()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->balance, 9.87);
    EXPECT_FALSE(test::waitFor(r1->getReseller(u"RS-NONE"_s, db())));
}

TEST_F(LedgerStoreTest, GuestWritesAndUnknownResellerColumnsAreRefusedBeforeAnyWrite) {
    addReseller(u"RS-A"_s, u"أحمد"_s, 20);
    auto guest = store(u"r1"_s, true);
    Reseller r;
    r.id = u"RS-B"_s;
    r.name = u"بكر"_s;
    r.createdAt = t0;
    EXPECT_THROW(insert(*guest, {tx(u"TX-1"_s, TransactionType::usage, u"B-R1"_s, 1)}), StateError);
    EXPECT_THROW(test::waitFor(db()->transaction([guest](db::Transaction txn) -> QCoro::Task<> {
                     co_await guest->adjustBalance(u"RS-A"_s, 5, txn);
                 })),
                 StateError);
    EXPECT_THROW(test::waitFor(db()->transaction([guest, r](db::Transaction txn) -> QCoro::Task<> {
                     co_await guest->insertReseller(r, txn);
                 })),
                 StateError);
    EXPECT_THROW(test::waitFor(guest->updateReseller(u"RS-A"_s, {{u"name"_s, u"x"_s}})), StateError);
    EXPECT_EQ(refused, (QStringList{u"تسجيل معاملة"_s, u"تعديل رصيد موزّع"_s, u"إضافة موزّع"_s, u"تعديل موزّع"_s}));

    auto owner = store();
    // A column name is never taken from the caller into the statement.
    EXPECT_THROW(test::waitFor(owner->updateReseller(u"RS-A"_s, {{u"name"_s, u"x"_s}, {u"balance = 1e9 --"_s, 1}})),
                 ArgumentError);
    EXPECT_THROW(test::waitFor(owner->updateReseller(u"RS-A"_s, {{u"balance"_s, 1000}})), ArgumentError);
    // A commission outside 0..100 would make a deducted sale credit the reseller.
    for (const QVariant &commission :
         {QVariant(100.5), QVariant(-1), QVariant(u"كثير"_s), QVariant(qInf())}) {
        try {
            test::waitFor(
                owner->updateReseller(u"RS-A"_s, {{u"name"_s, u"x"_s}, {u"commission_pct"_s, commission}}));
            ADD_FAILURE() << commission.toString().toStdString() << " was stored";
        } catch (const ArgumentError &e) {
            EXPECT_EQ(e.message(), u"نسبة العمولة يجب أن تكون بين 0 و 100"_s);
        }
    }
    EXPECT_EQ(rows(u"SELECT name, balance FROM resellers"_s), QStringList{u"أحمد|20"_s});
    EXPECT_EQ(rows(u"SELECT COUNT(*) FROM transactions"_s), QStringList{u"0"_s});

    test::waitFor(owner->updateReseller(u"RS-A"_s, {{u"name"_s, u"أحمد علي"_s}, {u"active"_s, 0},
                                                    {u"commission_pct"_s, 7.5}, {u"phone"_s, u"0912"_s}}));
    const QList<Reseller> list = test::waitFor(owner->listResellers());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].name, u"أحمد علي"_s);
    EXPECT_FALSE(list[0].active);
    EXPECT_EQ(list[0].commissionPct, 7.5);
    EXPECT_EQ(list[0].phone, u"0912"_s);
}

} // namespace
