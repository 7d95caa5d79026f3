#pragma once

#include "core/state/provider_container.h"
#include "core/utils/paged.h"
#include "domain/cards/cards_repository.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace tavix::cards {

// Builds the store for the current account, database, active router and view scope. A guest
// account gets the demonstration store when one is installed (showcaseCardsFactoryProvider).
std::shared_ptr<CardsRepository> buildCardsRepository(state::Ref &ref);

// How the guest demonstration store is made; none until the account layer installs it.
using ShowcaseCardsFactory = std::function<std::shared_ptr<CardsRepository>(
    std::shared_ptr<db::Database>, CardsRepository::GuestCheck, CardsRepository::PendingRouter,
    CardsRepository::PendingRouter)>;
inline const state::Provider<ShowcaseCardsFactory> showcaseCardsFactoryProvider{
    QStringLiteral("showcaseCardsFactory"), [](state::Ref &) { return ShowcaseCardsFactory(); }};

inline const state::Provider<std::shared_ptr<CardsRepository>> cardsRepositoryProvider{
    QStringLiteral("cardsRepository"), buildCardsRepository};

// Raised by one by every writer of batches, cards, sales or the removal queue after its change;
// every vault query below reloads.
inline const state::StateProvider<int> vaultVersionProvider{QStringLiteral("vaultVersion"),
                                                            [](state::Ref &) { return 0; }};
// Raised by one after every change that money figures depend on (sales, the router list, the
// active router); every money query reloads.
inline const state::StateProvider<int> financeVersionProvider{QStringLiteral("financeVersion"),
                                                              [](state::Ref &) { return 0; }};
// How many batches the vault list shows; "more" adds 200.
inline const state::StateProvider<int> batchesLimitProvider{QStringLiteral("batchesLimit"),
                                                            [](state::Ref &) { return 200; }};

QCoro::Task<Paged<CardBatch>> buildBatches(state::Ref &ref);
inline const state::AsyncProvider<Paged<CardBatch>> batchesProvider{QStringLiteral("batches"), buildBatches};

QCoro::Task<qint64> buildBatchCount(state::Ref &ref);
inline const state::AsyncProvider<qint64> batchCountProvider{QStringLiteral("batchCount"), buildBatchCount};

QCoro::Task<std::map<CardStatus, qint64>> buildGlobalStatusCounts(state::Ref &ref);
inline const state::AsyncProvider<std::map<CardStatus, qint64>> globalStatusCountsProvider{
    QStringLiteral("globalStatusCounts"), buildGlobalStatusCounts};

QCoro::Task<QHash<QString, BatchStatusSummary>> buildBatchSummaries(state::Ref &ref);
inline const state::AsyncProvider<QHash<QString, BatchStatusSummary>> batchSummariesProvider{
    QStringLiteral("batchSummaries"), buildBatchSummaries};

QCoro::Task<qint64> buildPendingRouterRemovalsCount(state::Ref &ref);
inline const state::AsyncProvider<qint64> pendingRouterRemovalsCountProvider{
    QStringLiteral("pendingRouterRemovalsCount"), buildPendingRouterRemovalsCount};

// The cards of one batch, one provider per batch id (kept for the run).
const state::AsyncProvider<QList<HotspotCard>> &batchCardsProvider(const QString &batchId);

// Raises the vault version by one.
void bumpVaultVersion(state::ProviderContainer &container);
// Raises the finance version by one.
void bumpFinanceVersion(state::ProviderContainer &container);

} // namespace tavix::cards
