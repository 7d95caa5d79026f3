#pragma once

// Public face: the ledger's providers, read by the screens that record sales and by the demo data.

#include "core/state/provider_container.h"
#include "core/utils/paged.h"
#include "features/financials/financials_repository.h"

#include <QList>

#include <functional>
#include <memory>

namespace tavix::financials {

class FinancialsService;

// How the guests' demonstration ledger is made; none until the showcase installs it.
using ShowcaseFinancialsFactory = std::function<std::shared_ptr<FinancialsRepository>(
    std::shared_ptr<db::Database>, FinancialsRepository::GuestCheck, FinancialsRepository::PendingRouter)>;
inline const state::Provider<ShowcaseFinancialsFactory> showcaseFinancialsFactoryProvider{
    QStringLiteral("showcaseFinancialsFactory"), [](state::Ref &) { return ShowcaseFinancialsFactory(); }};

// The ledger store for the current database, guest state and router in view; a guest gets the
// demonstration store when one is installed.
std::shared_ptr<FinancialsRepository> buildFinancialsRepository(state::Ref &ref);
inline const state::Provider<std::shared_ptr<FinancialsRepository>> financialsRepositoryProvider{
    QStringLiteral("financialsRepository"), buildFinancialsRepository};

// How many ledger rows the ledger list shows.
inline const state::StateProvider<int> transactionsLimitProvider{QStringLiteral("transactionsLimit"),
                                                                 [](state::Ref &) { return 300; }};

// One page of ledger rows, newest first; read again when the finance version changes.
QCoro::Task<Paged<FinTransaction>> buildTransactions(state::Ref &ref);
inline const state::AsyncProvider<Paged<FinTransaction>> transactionsProvider{QStringLiteral("transactions"),
                                                                              buildTransactions};

// Every reseller by name; read again when the finance version changes.
QCoro::Task<QList<Reseller>> buildResellers(state::Ref &ref);
inline const state::AsyncProvider<QList<Reseller>> resellersProvider{QStringLiteral("resellers"), buildResellers};

std::shared_ptr<FinancialsService> buildFinancialsService(state::Ref &ref);
inline const state::Provider<std::shared_ptr<FinancialsService>> financialsServiceProvider{
    QStringLiteral("financialsService"), buildFinancialsService};

} // namespace tavix::financials
