/*
 * Connects the cards store and its read queries to the provider container. buildCardsRepository
 * chooses the store for the account and gives it lazy lookups of the active router and the view
 * scope. It uses a demonstration store for a guest when a factory is installed. Each async builder
 * watches vaultVersionProvider and cardsRepositoryProvider, so raising the version with
 * bumpVaultVersion reloads every query, and so does a rebuilt store. batchCardsProvider keeps one
 * provider per batch id in a static map guarded by a mutex, so repeated calls for the same id
 * return the same provider object.
 */
#include "domain/cards/cards_providers.h"

#include "core/cloud/account.h"
#include "core/db/app_database.h"
#include "core/routers/active_router.h"
#include "core/security/guest_guard.h"

#include <QPointer>

namespace tavix::cards {

std::shared_ptr<CardsRepository> buildCardsRepository(state::Ref &ref) {
    std::shared_ptr<db::Database> database = ref.watch(db::dbProvider);
    std::shared_ptr<security::GuestGuard> guard = ref.watch(security::guestGuardProvider);
    const bool guest = ref.watch(cloud::isGuestProvider);
    // Watched so the store is rebuilt for a new active router or scope; the store itself waits
    // for their values at its first operation, where a failure surfaces.
    ref.watch(routers::activeRouterIdProvider);
    ref.watch(routers::routerViewScopeProvider);
    // A QPointer, because the store and its lambdas can outlive the container; once the container
    // is gone, the lookups yield std::nullopt instead of reading freed memory.
    QPointer<state::ProviderContainer> container(&ref.container());

    // The guard is captured by shared_ptr, so it lives as long as the store that calls this check.
    CardsRepository::GuestCheck check = [guard](const QString &action) { guard->ensureNotGuest(action); };
    CardsRepository::PendingRouter active = [container]() -> QCoro::Task<std::optional<QString>> {
        if (!container) {
            co_return std::nullopt;
        }
        const QString id = co_await container->future(routers::activeRouterIdProvider);
        co_return id;
    };
    CardsRepository::PendingRouter view = [container]() -> QCoro::Task<std::optional<QString>> {
        if (!container) {
            co_return std::nullopt;
        }
        const std::optional<QString> scope = co_await container->future(routers::routerViewScopeProvider);
        co_return scope;
    };
    // A guest with no installed factory falls through to the ordinary store below.
    if (guest) {
        const ShowcaseCardsFactory &showcase = ref.watch(showcaseCardsFactoryProvider);
        if (showcase) {
            return showcase(database, check, active, view);
        }
    }
    return std::make_shared<CardsRepository>(database, check, active, view);
}

QCoro::Task<Paged<CardBatch>> buildBatches(state::Ref &ref) {
    ref.watch(vaultVersionProvider);
    const int limit = ref.watch(batchesLimitProvider);
    std::shared_ptr<CardsRepository> store = ref.watch(cardsRepositoryProvider);
    // Asks for one row past the limit (201 for the default 200) and hands the rows and the limit
    // to Paged::fromOverfetch.
    const QList<CardBatch> rows = co_await store->listBatches(false, limit + 1);
    Paged<CardBatch> page = Paged<CardBatch>::fromOverfetch(std::vector<CardBatch>(rows.begin(), rows.end()), limit);
    co_return page;
}

QCoro::Task<qint64> buildBatchCount(state::Ref &ref) {
    ref.watch(vaultVersionProvider);
    std::shared_ptr<CardsRepository> store = ref.watch(cardsRepositoryProvider);
    const qint64 n = co_await store->countBatches();
    co_return n;
}

QCoro::Task<std::map<CardStatus, qint64>> buildGlobalStatusCounts(state::Ref &ref) {
    ref.watch(vaultVersionProvider);
    std::shared_ptr<CardsRepository> store = ref.watch(cardsRepositoryProvider);
    std::map<CardStatus, qint64> counts = co_await store->globalStatusCounts();
    co_return counts;
}

QCoro::Task<QHash<QString, BatchStatusSummary>> buildBatchSummaries(state::Ref &ref) {
    ref.watch(vaultVersionProvider);
    std::shared_ptr<CardsRepository> store = ref.watch(cardsRepositoryProvider);
    QHash<QString, BatchStatusSummary> summaries = co_await store->allBatchSummaries();
    co_return summaries;
}

QCoro::Task<qint64> buildPendingRouterRemovalsCount(state::Ref &ref) {
    ref.watch(vaultVersionProvider);
    std::shared_ptr<CardsRepository> store = ref.watch(cardsRepositoryProvider);
    const qint64 n = co_await store->countPendingRemovals();
    co_return n;
}

const state::AsyncProvider<QList<HotspotCard>> &batchCardsProvider(const QString &batchId) {
    // Entries are only added, never erased, and std::map nodes do not move on insert, so the
    // reference returned below stays valid for the whole run; the mutex serialises concurrent
    // callers.
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<state::AsyncProvider<QList<HotspotCard>>>> family;
    std::lock_guard lock(mutex);
    auto &slot = family[batchId];
    if (!slot) {
        slot = std::make_unique<state::AsyncProvider<QList<HotspotCard>>>(
            QStringLiteral("batchCards:") + batchId, [batchId](state::Ref &ref) -> QCoro::Task<QList<HotspotCard>> {
                ref.watch(vaultVersionProvider);
                std::shared_ptr<CardsRepository> store = ref.watch(cardsRepositoryProvider);
                QList<HotspotCard> cards = co_await store->cardsOfBatch(batchId);
                co_return cards;
            });
    }
    return *slot;
}

void bumpVaultVersion(state::ProviderContainer &container) {
    // Read, then set one higher; every provider that watches the version reloads once setState
    // stores the new value.
    const int current = container.read(vaultVersionProvider);
    container.setState(vaultVersionProvider, current + 1);
}

void bumpFinanceVersion(state::ProviderContainer &container) {
    const int current = container.read(financeVersionProvider);
    container.setState(financeVersionProvider, current + 1);
}

} // namespace tavix::cards
