// The money actions and the ledger's figures at the sizes of a busy seller: a sale of 10,000
// cards out of a vault of 100,000, and the summary, the 30-day series and the profile ranking
// over a ledger of 200,000 rows on two routers; the sales report of a month and of a year over a
// year of ledger rows (300 a day), and that year's report as CSV bytes and as a PDF.
//
//   build-release/bench-bin/bench_financials

#include "core/db/app_database.h"
#include "domain/cards/cards_providers.h"
#include "features/financials/financials_providers.h"
#include "features/financials/financials_repository.h"
#include "features/financials/financials_service.h"
#include "features/financials/sales_report.h"
#include "features/financials/sales_report_export.h"
#include "engines/export/export_engine.h"
#include "engines/pdf/data_directory.h"
#include "support/fake_account.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavix;
using namespace tavix::financials;
using namespace Qt::StringLiterals;

namespace {

constexpr int batches = 10;
constexpr int cardsPerBatch = 10'000;
constexpr int ledgerRows = 200'000;
constexpr int ledgerDays = 90;

struct Books {
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> app;
    std::unique_ptr<state::ProviderContainer> container;
    std::unique_ptr<test::FakeAccount> account;
    std::shared_ptr<FinancialsRepository> ledger; // the router r1 in view
    std::shared_ptr<FinancialsService> service;
};

QString batchId(int b) {
    return u"B20261215-%1"_s.arg(b + 1, 3, 10, QLatin1Char('0'));
}

void fillVault(const std::shared_ptr<db::Database> &database, std::shared_ptr<cards::CardsRepository> store) {
    const QDateTime now = QDateTime::currentDateTime();
    qint64 serial = 1;
    for (int b = 0; b < batches; ++b) {
        cards::CardBatch batch;
        batch.id = batchId(b);
        batch.routerId = b % 2 ? u"r2"_s : u"r1"_s;
        batch.createdAt = now.addSecs(b);
        batch.cardCount = cardsPerBatch;
        batch.profile = u"1h"_s;
        batch.unitPrice = 10;
        batch.unitCost = 4;
        batch.templateId = u"classic"_s;
        batch.settingsJson = u"{}"_s;
        QList<cards::HotspotCard> cards;
        for (int i = 0; i < cardsPerBatch; ++i, ++serial) {
            cards::HotspotCard c;
            c.serial = serial;
            c.id = u"MO-%1"_s.arg(serial, 6, 10, QLatin1Char('0'));
            c.batchId = batch.id;
            c.username = u"user%1"_s.arg(serial);
            c.password = u"1234"_s;
            c.profile = u"1h"_s;
            c.price = 10;
            c.createdAt = now;
            c.updatedAt = now;
            cards.append(c);
        }
        test::waitFor(database->transaction([&](db::Transaction txn) -> QCoro::Task<> {
            co_await store->insertBatchWithCards(batch, cards, txn);
        }));
    }
}

// 200,000 rows over the last 90 days: four in five card use, the rest sales, top-ups and
// cancellations, over eight profiles, twenty resellers and two routers.
void fillLedger(const std::shared_ptr<db::Database> &database) {
    std::vector<db::SqlArgs> resellers;
    for (int r = 0; r < 20; ++r) {
        resellers.push_back(db::sqlArgs(u"RS-%1"_s.arg(r), u"موزّع %1"_s.arg(r)));
    }
    test::waitFor(database->executeMany(
        u"INSERT INTO resellers(id, name, balance, created_at) VALUES(?, ?, 1000, 0)"_s, resellers));
    const QStringList types{u"usage"_s, u"usage"_s, u"usage"_s, u"usage"_s, u"sale"_s,
                            u"usage"_s, u"usage"_s, u"usage"_s, u"topup"_s, u"adjustment"_s};
    QRandomGenerator random(20261215);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 span = qint64(ledgerDays) * 24 * 3600 * 1000;
    std::vector<db::SqlArgs> rows;
    rows.reserve(ledgerRows);
    for (int i = 0; i < ledgerRows; ++i) {
        const QString type = types.at(i % types.size());
        const qint64 cards = type == u"topup"_s ? 0 : qint64(random.bounded(1, 20));
        const QVariant router = type == u"topup"_s ? QVariant(QMetaType::fromType<QString>())
                                                   : QVariant(i % 2 ? u"r2"_s : u"r1"_s);
        rows.push_back(db::sqlArgs(u"TX-%1"_s.arg(i), type, u"RS-%1"_s.arg(random.bounded(20)),
                                   u"P%1"_s.arg(random.bounded(8)), cards, double(cards) * 10, double(cards) * 4,
                                   now - qint64(random.bounded(span)), router));
    }
    test::waitFor(database->transaction([&rows](db::Transaction txn) -> QCoro::Task<> {
        co_await txn.executeMany(u"INSERT INTO transactions(id, type, reseller_id, profile, card_count, amount, "
                                 u"cost, created_at, router_id) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                                 rows);
    }));
}

Books &books() {
    static Books b = [] {
        Books made;
        made.app = test::waitFor(db::AppDatabase::openAt(made.dir.filePath(u"tavixdesk.db"_s)));
        auto database = made.app->db();
        test::waitFor(database->execute(
            u"INSERT INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r2', 'b', 1, 0, 0)"_s));
        made.container = std::make_unique<state::ProviderContainer>();
        made.container->overrideWithValue(db::dbProvider, database);
        made.account = std::make_unique<test::FakeAccount>(*made.container);
        made.account->signInAsOperator();
        // A copy: the container may rebuild the store while the vault fills.
        fillVault(database, made.container->read(cards::cardsRepositoryProvider));
        fillLedger(database);
        made.ledger = std::make_shared<FinancialsRepository>(
            database, FinancialsRepository::GuestCheck(),
            []() -> QCoro::Task<std::optional<QString>> { co_return u"r1"_s; });
        made.service = made.container->read(financialsServiceProvider);
        return made;
    }();
    return b;
}

// Puts the batch's cards back on sale and drops its sale rows (not timed).
void unsell(int b) {
    auto database = books().app->db();
    test::waitFor(database->execute(u"UPDATE cards SET status = 'generated', reseller_id = NULL, transaction_id = NULL, "
                                    u"sold_price = NULL, sold_at = NULL WHERE batch_id = ?"_s,
                                    batchId(b)));
    test::waitFor(database->execute(u"DELETE FROM transactions WHERE type = 'sale' AND batch_id = ?"_s, batchId(b)));
}

void BM_SellCards10000Of100000(benchmark::State &state) {
    books();
    int b = 0;
    for (auto _ : state) {
        SellRequest request;
        request.batchId = batchId(b);
        request.count = cardsPerBatch;
        request.resellerId = u"RS-1"_s;
        request.deductFromBalance = false;
        benchmark::DoNotOptimize(test::waitFor(books().service->sellCards(request), std::chrono::minutes(2)));
        state.PauseTiming();
        unsell(b);
        b = (b + 1) % batches;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SellCards10000Of100000)->Unit(benchmark::kMillisecond)->UseRealTime();

template <typename Run> void runTask(benchmark::State &state, Run run) {
    books();
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::waitFor(run()));
    }
}

void BM_Summary30Days200000Rows(benchmark::State &state) {
    runTask(state, [] { return books().ledger->summary(QDateTime::currentDateTime().addDays(-30)); });
}
BENCHMARK(BM_Summary30Days200000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SummaryAll200000Rows(benchmark::State &state) {
    runTask(state, [] { return books().ledger->summary(); });
}
BENCHMARK(BM_SummaryAll200000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DailyRevenue200000Rows(benchmark::State &state) {
    runTask(state, [] { return books().ledger->dailyRevenue(QDateTime::currentDateTime()); });
}
BENCHMARK(BM_DailyRevenue200000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TopProfiles30Days200000Rows(benchmark::State &state) {
    runTask(state, [] { return books().ledger->topProfiles(QDateTime::currentDateTime().addDays(-30)); });
}
BENCHMARK(BM_TopProfiles30Days200000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

// A year of ledger rows, about 300 a day: card use of twelve profiles by thirty resellers or
// direct customers, with a refund now and then, on the router in view and on another.
struct YearLedger {
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> app;
    std::shared_ptr<SalesReportRepository> reports; // the router r1
    QDateTime yearStart;
    QDateTime monthStart;
    QDateTime end;
};

YearLedger &yearLedger() {
    static YearLedger y = [] {
        YearLedger made;
        made.app = test::waitFor(db::AppDatabase::openAt(made.dir.filePath(u"tavixdesk.db"_s)));
        auto database = made.app->db();
        std::vector<db::SqlArgs> resellers;
        for (int r = 0; r < 30; ++r) {
            resellers.push_back(db::sqlArgs(u"RS-%1"_s.arg(r), u"موزّع %1"_s.arg(r)));
        }
        test::waitFor(database->executeMany(
            u"INSERT INTO resellers(id, name, balance, created_at) VALUES(?, ?, 1000, 0)"_s, resellers));
        made.end = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));
        made.yearStart = made.end.addDays(-365);
        made.monthStart = made.end.addDays(-30);
        QRandomGenerator random(20261217);
        const qint64 from = made.yearStart.toMSecsSinceEpoch();
        const qint64 span = made.end.toMSecsSinceEpoch() - from;
        std::vector<db::SqlArgs> rows;
        rows.reserve(365 * 300);
        for (int i = 0; i < 365 * 300; ++i) {
            const bool refund = i % 40 == 0;
            const qint64 cards = qint64(random.bounded(1, 10));
            const QVariant reseller = i % 7 == 0 ? QVariant(QMetaType::fromType<QString>())
                                                 : QVariant(u"RS-%1"_s.arg(random.bounded(30)));
            const double sign = refund ? -1 : 1;
            rows.push_back(db::sqlArgs(u"TX-%1"_s.arg(i), refund ? u"refund"_s : u"usage"_s, reseller,
                                       u"%1 ساعة"_s.arg(random.bounded(12) + 1), sign * double(cards),
                                       sign * double(cards) * 10, sign * double(cards) * 4,
                                       from + qint64(random.bounded(span)), i % 3 ? u"r1"_s : u"r2"_s));
        }
        test::waitFor(database->transaction([&rows](db::Transaction txn) -> QCoro::Task<> {
            co_await txn.executeMany(u"INSERT INTO transactions(id, type, reseller_id, profile, card_count, "
                                     u"amount, cost, created_at, router_id) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                                     rows);
        }));
        made.reports = std::make_shared<SalesReportRepository>(database, u"r1"_s);
        return made;
    }();
    return y;
}

void BM_SalesReportOfAMonth(benchmark::State &state) {
    auto &y = yearLedger();
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::waitFor(y.reports->build(y.monthStart, y.end)));
    }
}
BENCHMARK(BM_SalesReportOfAMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SalesReportOfAYear(benchmark::State &state) {
    auto &y = yearLedger();
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::waitFor(y.reports->build(y.yearStart, y.end)));
    }
}
BENCHMARK(BM_SalesReportOfAYear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SalesReportCsvOfAYear(benchmark::State &state) {
    auto &y = yearLedger();
    const SalesReport report = test::waitFor(y.reports->build(y.yearStart, y.end));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray csv = SalesReportExport::csvBytes(report, u"ج"_s, u"شبكة النور"_s);
        bytes = csv.size();
        benchmark::DoNotOptimize(csv);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SalesReportCsvOfAYear)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SalesReportPdfOfAYear(benchmark::State &state) {
    auto &y = yearLedger();
    const SalesReport report = test::waitFor(y.reports->build(y.yearStart, y.end));
    auto engine = std::make_shared<exports::ExportEngine>(nullptr, nullptr, nullptr, AppClock::system(), false,
                                                          nullptr);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = test::waitFor(
            engine->renderDocument(SalesReportExport::pdfSpec(report, u"ج"_s, u"شبكة النور"_s)),
            std::chrono::minutes(2));
        bytes = pdf.size();
    }
    state.counters["bytes"] = double(bytes);
    state.counters["profiles"] = double(report.byProfile.size());
    state.counters["resellers"] = double(report.byReseller.size());
}
BENCHMARK(BM_SalesReportPdfOfAYear)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    pdf::setDataDirectory(QStringLiteral(TAVIX_BENCH_DATA_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
