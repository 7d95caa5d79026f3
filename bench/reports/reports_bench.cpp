// The report queries at the sizes of a busy seller: 100,000 cards in 2,000 batches sold and
// activated over 90 days, a year of ledger rows (about 300 a day) and 90 days of usage samples
// of two routers, every five minutes.
//
//   build-release/bench-bin/bench_reports

#include "core/db/app_database.h"
#include "domain/cards/cards_repository.h"
#include "features/financials/financials_repository.h"
#include "features/reports/reports_repository.h"
#include "features/reports/usage_sampler.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavix;
using namespace tavix::reports;
using namespace Qt::StringLiterals;

namespace {

constexpr int batchCount = 2'000;
constexpr int cardsPerBatch = 50;
constexpr int ledgerDays = 365;
constexpr int rowsPerDay = 300;
constexpr int sampleDays = 90;

struct Data {
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> app;
    std::shared_ptr<ReportsRepository> reports; // r1 in view
    std::shared_ptr<UsageSamplesRepository> samples;
};

void insertMany(const std::shared_ptr<db::Database> &database, const QString &sql, std::vector<db::SqlArgs> rows) {
    test::waitFor(database->transaction([&sql, &rows](db::Transaction txn) -> QCoro::Task<> {
        co_await txn.executeMany(sql, rows);
    }), std::chrono::minutes(5));
}

void fill(const std::shared_ptr<db::Database> &database) {
    QRandomGenerator random(20261217);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 day = 24LL * 3600 * 1000;
    std::vector<db::SqlArgs> batches;
    std::vector<db::SqlArgs> cards;
    for (int b = 0; b < batchCount; ++b) {
        batches.push_back(db::sqlArgs(u"B%1"_s.arg(b), b % 2 ? u"r2"_s : u"r1"_s));
        for (int i = 0; i < cardsPerBatch; ++i) {
            const int serial = b * cardsPerBatch + i;
            const qint64 sold = now - qint64(random.bounded(90 * day));
            const QVariant activated = serial % 4 ? QVariant(sold + qint64(random.bounded(6 * 3600 * 1000))) : QVariant();
            cards.push_back(db::sqlArgs(u"C%1"_s.arg(serial), serial, u"B%1"_s.arg(b), u"u%1"_s.arg(serial), sold,
                                        activated));
        }
    }
    insertMany(database, u"INSERT INTO batches(id, created_at, card_count, profile, template_id, settings_json, "
                         u"router_id) VALUES(?, 0, 50, '1h', 'classic', '{}', ?)"_s,
               std::move(batches));
    insertMany(database, u"INSERT INTO cards(id, serial, batch_id, username, password, profile, status, sold_at, "
                         u"activated_at, created_at, updated_at) VALUES(?, ?, ?, ?, '', '1h', 'active', ?, ?, 0, 0)"_s,
               std::move(cards));

    std::vector<db::SqlArgs> resellers;
    for (int r = 0; r < 20; ++r) {
        resellers.push_back(db::sqlArgs(u"RS-%1"_s.arg(r), u"موزّع %1"_s.arg(r)));
    }
    insertMany(database, u"INSERT INTO resellers(id, name, created_at) VALUES(?, ?, 0)"_s, std::move(resellers));
    const QStringList types{u"usage"_s, u"usage"_s, u"usage"_s, u"usage"_s, u"sale"_s,
                            u"usage"_s, u"refund"_s, u"usage"_s, u"topup"_s, u"adjustment"_s};
    std::vector<db::SqlArgs> rows;
    for (int i = 0; i < ledgerDays * rowsPerDay; ++i) {
        const QString type = types.at(i % types.size());
        const qint64 n = type == u"topup"_s ? 0 : qint64(random.bounded(1, 10));
        const QVariant router = type == u"topup"_s ? QVariant(QMetaType::fromType<QString>())
                                                   : QVariant(i % 2 ? u"r2"_s : u"r1"_s);
        rows.push_back(db::sqlArgs(u"TX-%1"_s.arg(i), type, u"RS-%1"_s.arg(random.bounded(20)),
                                   u"P%1"_s.arg(random.bounded(8)), n, double(n) * 10, double(n) * 4,
                                   now - qint64(random.bounded(qint64(ledgerDays) * day)), router));
    }
    insertMany(database, u"INSERT INTO transactions(id, type, reseller_id, profile, card_count, amount, cost, "
                         u"created_at, router_id) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
               std::move(rows));

    std::vector<db::SqlArgs> samples;
    for (const char *router : {"r1", "r2"}) {
        for (qint64 at = now - sampleDays * day; at < now; at += 300000) {
            const qint64 users = random.bounded(60);
            samples.push_back(db::sqlArgs(QString::fromLatin1(router), at, users, users * 100000, users * 900000,
                                          qint64(random.bounded(100))));
        }
    }
    insertMany(database, u"INSERT INTO router_samples(router_id, at, active_users, rx_bytes, tx_bytes, cpu_load) "
                         u"VALUES(?, ?, ?, ?, ?, ?)"_s,
               std::move(samples));
}

Data &data() {
    static Data d = [] {
        Data made;
        made.app = test::waitFor(db::AppDatabase::openAt(made.dir.filePath(u"tavixdesk.db"_s)));
        auto database = made.app->db();
        test::waitFor(database->execute(
            u"INSERT OR IGNORE INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r2', 'b', 1, 0, 0)"_s));
        fill(database);
        auto view = []() -> QCoro::Task<std::optional<QString>> { co_return u"r1"_s; };
        auto ledger = std::make_shared<financials::FinancialsRepository>(database, [](const QString &) {}, view);
        auto store = std::make_shared<cards::CardsRepository>(database, [](const QString &) {}, view, view);
        made.reports = std::make_shared<ReportsRepository>(ledger, store);
        made.samples = std::make_shared<UsageSamplesRepository>(database);
        return made;
    }();
    return d;
}

template <typename Run> void runTask(benchmark::State &state, Run run) {
    data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::waitFor(run(), std::chrono::minutes(2)));
    }
}

void BM_DailyProfit(benchmark::State &state) {
    const int days = int(state.range(0));
    runTask(state, [days] { return data().reports->dailyProfit(days, QDateTime::currentDateTime()); });
}
BENCHMARK(BM_DailyProfit)->Arg(7)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CardActivity90Days(benchmark::State &state) {
    runTask(state, [] {
        return data().reports->cardActivity(ReportsRepository::startOf(QDateTime::currentDateTime(), 90));
    });
}
BENCHMARK(BM_CardActivity90Days)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProfileSales90Days(benchmark::State &state) {
    runTask(state, [] {
        return data().reports->financials()->topProfiles(ReportsRepository::startOf(QDateTime::currentDateTime(), 90),
                                                         8);
    });
}
BENCHMARK(BM_ProfileSales90Days)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResellerSales90Days(benchmark::State &state) {
    runTask(state, [] {
        return data().reports->financials()->topResellers(
            ReportsRepository::startOf(QDateTime::currentDateTime(), 90));
    });
}
BENCHMARK(BM_ResellerSales90Days)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UsageHourlyMonth(benchmark::State &state) {
    runTask(state, [] { return data().samples->hourly(u"r1"_s, QDateTime::currentDateTime().addDays(-30)); });
}
BENCHMARK(BM_UsageHourlyMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
