// The local database under the vault's load: saving a generated batch of 10,000 cards in one
// transaction, and the vault's everyday queries over 100,000 cards.
//
//   build-release/bench-bin/bench_db

#include "core/db/app_database.h"
#include "core/ids/id_generator.h"
#include "core/ids/sequences.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <optional>

using namespace tavix;
using namespace Qt::StringLiterals;

namespace {

constexpr int batchSize = 10'000;
const QStringList statuses{u"generated"_s, u"generated"_s, u"sold"_s, u"active"_s, u"expired"_s};
const QStringList profiles{u"1h"_s, u"1d"_s, u"1w"_s, u"5GB"_s};

struct Card {
    QString username, password;
};

std::vector<Card> makeCodes(const ids::IdGenerator &ids, int count) {
    std::vector<Card> cards;
    cards.reserve(count);
    for (int i = 0; i < count; ++i) {
        cards.push_back(
            {ids.randomCode(8, ids::CodeCharset::alphanumeric), ids.randomCode(6, ids::CodeCharset::digits)});
    }
    return cards;
}

// One generated batch, saved as the batch engine saves it: reservation, batch row, cards and
// counters in one transaction.
QCoro::Task<QString> saveBatch(std::shared_ptr<db::Database> db, const ids::IdGenerator *ids,
                               std::vector<Card> codes, QString routerId, int statusOffset) {
    auto saving = db->transaction([&](db::Transaction txn) -> QCoro::Task<QString> {
        const ids::Reservation reservation = co_await ids->reserve(txn, int(codes.size()));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        co_await txn.execute(
            u"INSERT INTO batches(id, created_at, card_count, profile, template_id, settings_json, "
            "router_id) VALUES(?, ?, ?, ?, 'classic', '{}', ?)"_s,
            reservation.batchId, now, qint64(codes.size()), profiles[statusOffset % 4], routerId);
        std::vector<db::SqlArgs> rows;
        rows.reserve(codes.size());
        for (std::size_t k = 0; k < codes.size(); ++k) {
            const qint64 serial = reservation.firstSerial + qint64(k);
            rows.push_back(db::sqlArgs(ids::IdGenerator::cardId(u"MO", serial), serial, reservation.batchId,
                                       codes[k].username, codes[k].password, profiles[(statusOffset + k) % 4],
                                       statuses[(statusOffset + k) % statuses.size()], now, now));
        }
        co_await txn.executeMany(
            u"INSERT INTO cards(id, serial, batch_id, username, password, profile, status, "
            "created_at, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            std::move(rows));
        std::vector<qint64> serials{reservation.firstSerial + qint64(codes.size()) - 1};
        co_await ids::Sequences::recordBatch(txn, reservation.batchId, serials);
        co_return reservation.batchId;
    });
    co_return co_await std::move(saving);
}

struct Vault {
    QTemporaryDir folder;
    std::shared_ptr<db::AppDatabase> app;
    ids::IdGenerator ids{AppClock::system()};
    std::vector<QString> batchIds;
    std::vector<QString> usernames;

    static Vault &withCards(int cards) {
        static std::map<int, std::unique_ptr<Vault>> vaults;
        auto &vault = vaults[cards];
        if (!vault) {
            vault = std::make_unique<Vault>();
            vault->app = test::waitFor(db::AppDatabase::openAt(vault->folder.filePath(u"tavixdesk.db"_s)));
            test::waitFor(vault->app->db()->execute(
                u"INSERT INTO routers(id, name, created_at, updated_at) VALUES('r2', 'R2', 0, 0)"_s));
            for (int i = 0; i < cards / 2000; ++i) {
                std::vector<Card> codes = makeCodes(vault->ids, 2000);
                vault->usernames.push_back(codes[i].username);
                vault->batchIds.push_back(test::waitFor(
                    saveBatch(vault->app->db(), &vault->ids, std::move(codes), i % 2 ? u"r2"_s : u"r1"_s, i),
                    std::chrono::minutes(5)));
            }
        }
        return *vault;
    }
};

// Each iteration saves into a fresh database, so the figure does not drift with the number of
// batches already saved.
void BM_SaveBatchOf10000Cards(benchmark::State &state) {
    ids::IdGenerator ids(AppClock::system());
    std::optional<QTemporaryDir> folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.emplace();
        auto app = test::waitFor(db::AppDatabase::openAt(folder->filePath(u"tavixdesk.db"_s)));
        std::vector<Card> codes = makeCodes(ids, batchSize);
        state.ResumeTiming();
        test::waitFor(saveBatch(app->db(), &ids, std::move(codes), u"r1"_s, 0), std::chrono::minutes(5));
        state.PauseTiming();
        test::waitFor(app->close());
        app.reset();
        folder.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * batchSize);
}
BENCHMARK(BM_SaveBatchOf10000Cards)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RandomCodesFor10000Cards(benchmark::State &state) {
    ids::IdGenerator ids(AppClock::system());
    for (auto _ : state) {
        benchmark::DoNotOptimize(makeCodes(ids, batchSize));
    }
}
BENCHMARK(BM_RandomCodesFor10000Cards)->Unit(benchmark::kMillisecond);

// The vault's queries on 100,000 cards in 50 batches of two routers.
void runQuery(benchmark::State &state, const QString &sql,
              const std::function<db::SqlArgs(const Vault &, int)> &args) {
    Vault &vault = Vault::withCards(100'000);
    int i = 0;
    for (auto _ : state) {
        db::Rows rows = test::waitFor(vault.app->db()->query(sql, args(vault, i++)));
        benchmark::DoNotOptimize(rows);
    }
}

void BM_VaultBatchPage(benchmark::State &state) {
    runQuery(state,
             u"SELECT b.id, b.created_at, b.profile, b.card_count, "
             "SUM(c.status = 'generated') AS unsold, SUM(c.status = 'sold') AS sold "
             "FROM batches b LEFT JOIN cards c ON c.batch_id = b.id WHERE b.router_id = ? "
             "GROUP BY b.id ORDER BY b.created_at DESC LIMIT 21"_s,
             [](const Vault &, int i) { return db::sqlArgs(i % 2 ? u"r2"_s : u"r1"_s); });
}
BENCHMARK(BM_VaultBatchPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VaultCardsOfABatch(benchmark::State &state) {
    runQuery(
        state, u"SELECT * FROM cards WHERE batch_id = ? ORDER BY serial LIMIT 201"_s,
        [](const Vault &v, int i) { return db::sqlArgs(v.batchIds[std::size_t(i) % v.batchIds.size()]); });
}
BENCHMARK(BM_VaultCardsOfABatch)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_VaultBatchStatusCounts(benchmark::State &state) {
    runQuery(
        state, u"SELECT status, COUNT(*) FROM cards WHERE batch_id = ? GROUP BY status"_s,
        [](const Vault &v, int i) { return db::sqlArgs(v.batchIds[std::size_t(i) % v.batchIds.size()]); });
}
BENCHMARK(BM_VaultBatchStatusCounts)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_VaultLookupByUsername(benchmark::State &state) {
    runQuery(state, u"SELECT * FROM cards WHERE username = ?"_s, [](const Vault &v, int i) {
        return db::sqlArgs(v.usernames[std::size_t(i) % v.usernames.size()]);
    });
}
BENCHMARK(BM_VaultLookupByUsername)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_VaultSearchByUsernamePrefix(benchmark::State &state) {
    runQuery(state, u"SELECT * FROM cards WHERE username LIKE ? ORDER BY serial DESC LIMIT 51"_s,
             [](const Vault &v, int i) {
                 return db::sqlArgs(v.usernames[std::size_t(i) % v.usernames.size()].left(3) + u"%"_s);
             });
}
BENCHMARK(BM_VaultSearchByUsernamePrefix)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VaultStockPerProfile(benchmark::State &state) {
    runQuery(state,
             u"SELECT c.profile, COUNT(*) FROM cards c JOIN batches b ON b.id = c.batch_id "
             "WHERE b.router_id = ? AND c.status = 'generated' GROUP BY c.profile"_s,
             [](const Vault &, int i) { return db::sqlArgs(i % 2 ? u"r2"_s : u"r1"_s); });
}
BENCHMARK(BM_VaultStockPerProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VaultNextSerial(benchmark::State &state) {
    runQuery(state, u"SELECT COALESCE(MAX(serial), 0) FROM cards"_s,
             [](const Vault &, int) { return db::SqlArgs(); });
}
BENCHMARK(BM_VaultNextSerial)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
