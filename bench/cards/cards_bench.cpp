// The card store's list and count queries, and the card lookup's search, over a vault of 100,000
// cards on two routers.
//
//   build-release/bench-bin/bench_cards

#include "core/db/app_database.h"
#include "domain/cards/card_lookup.h"
#include "domain/cards/cards_repository.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavix;
using namespace tavix::cards;
using namespace Qt::StringLiterals;

namespace {

constexpr int batches = 10;
constexpr int cardsPerBatch = 10'000;

struct Vault {
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> app;
    std::shared_ptr<CardsRepository> store;
    QStringList someNames;
};

std::shared_ptr<CardsRepository> storeFor(std::shared_ptr<db::Database> database, std::optional<QString> view) {
    return std::make_shared<CardsRepository>(
        database, CardsRepository::GuestCheck(),
        []() -> QCoro::Task<std::optional<QString>> { co_return u"r1"_s; },
        [view]() -> QCoro::Task<std::optional<QString>> { co_return view; });
}

Vault &vault() {
    static Vault v = [] {
        Vault made;
        made.app = test::waitFor(db::AppDatabase::openAt(made.dir.filePath(u"tavixdesk.db"_s)));
        auto database = made.app->db();
        test::waitFor(database->execute(
            u"INSERT INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r2', 'b', 1, 0, 0)"_s));
        made.store = storeFor(database, u"r1"_s);
        const QDateTime now = QDateTime::currentDateTime();
        const QList<CardStatus> statuses{CardStatus::Generated, CardStatus::Printed, CardStatus::Sold,
                                         CardStatus::Active, CardStatus::Expired};
        qint64 serial = 1;
        for (int b = 0; b < batches; ++b) {
            CardBatch batch;
            batch.id = u"B20261215-%1"_s.arg(b + 1, 3, 10, QLatin1Char('0'));
            batch.routerId = b % 2 ? u"r2"_s : u"r1"_s;
            batch.createdAt = now.addSecs(b);
            batch.cardCount = cardsPerBatch;
            batch.profile = u"1h"_s;
            batch.templateId = u"classic"_s;
            batch.settingsJson = u"{}"_s;
            QList<HotspotCard> cards;
            for (int i = 0; i < cardsPerBatch; ++i, ++serial) {
                HotspotCard c;
                c.serial = serial;
                c.id = u"MO-%1"_s.arg(serial, 6, 10, QLatin1Char('0'));
                c.batchId = batch.id;
                c.username = u"user%1"_s.arg(serial);
                c.password = u"1234"_s;
                c.profile = u"1h"_s;
                c.status = statuses[i % statuses.size()];
                c.createdAt = now;
                c.updatedAt = now;
                cards.append(c);
                if (i % 200 == 0) {
                    made.someNames.append(c.username);
                }
            }
            auto store = made.store;
            test::waitFor(database->transaction([&](db::Transaction txn) -> QCoro::Task<> {
                co_await store->insertBatchWithCards(batch, cards, txn);
            }));
        }
        return made;
    }();
    return v;
}

template <typename Run> void runTask(benchmark::State &state, Run run) {
    vault();
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::waitFor(run()));
    }
}

void BM_StoreListBatchesPage(benchmark::State &state) {
    runTask(state, [] { return vault().store->listBatches(false, 201); });
}
BENCHMARK(BM_StoreListBatchesPage)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StoreCountBatches(benchmark::State &state) {
    runTask(state, [] { return vault().store->countBatches(); });
}
BENCHMARK(BM_StoreCountBatches)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StoreBatchSummaries(benchmark::State &state) {
    runTask(state, [] { return vault().store->allBatchSummaries(); });
}
BENCHMARK(BM_StoreBatchSummaries)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreGlobalStatusCounts(benchmark::State &state) {
    runTask(state, [] { return vault().store->globalStatusCounts(); });
}
BENCHMARK(BM_StoreGlobalStatusCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreCardsOfBatch(benchmark::State &state) {
    runTask(state, [] { return vault().store->cardsOfBatch(u"B20261215-001"_s); });
}
BENCHMARK(BM_StoreCardsOfBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreFindByUsernames500(benchmark::State &state) {
    runTask(state, [] { return vault().store->findByUsernames(vault().someNames); });
}
BENCHMARK(BM_StoreFindByUsernames500)->Unit(benchmark::kMillisecond)->UseRealTime();

// One search of the lookup screen: user names are "user<serial>", ids "MO-" and six digits.
void BM_LookupSearch(benchmark::State &state, QString query) {
    vault();
    const CardLookupService lookup(vault().app->db());
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::waitFor(lookup.search(query)));
    }
}
BENCHMARK_CAPTURE(BM_LookupSearch, usernameFragment, u"er4321"_s)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LookupSearch, idFragment, u"-0987"_s)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LookupSearch, serial, u"54321"_s)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LookupSearch, noHit, u"zzqx"_s)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
