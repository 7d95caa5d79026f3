#include "features/financials/financials_providers.h"

#include "core/audit/audit_log.h"
#include "core/cloud/account.h"
#include "core/db/app_database.h"
#include "core/ids/id_generator.h"
#include "core/routers/active_router.h"
#include "core/security/emergency_lock.h"
#include "core/security/guest_guard.h"
#include "core/utils/app_clock.h"
#include "domain/cards/cards_providers.h"
#include "features/financials/financials_service.h"

#include <QPointer>

namespace tavix::financials {

std::shared_ptr<FinancialsRepository> buildFinancialsRepository(state::Ref &ref) {
    std::shared_ptr<db::Database> database = ref.watch(db::dbProvider);
    std::shared_ptr<security::GuestGuard> guard = ref.watch(security::guestGuardProvider);
    const bool guest = ref.watch(cloud::isGuestProvider);
    // Watched so the store is rebuilt for another scope; each query waits for its value.
    ref.watch(routers::routerViewScopeProvider);
    QPointer<state::ProviderContainer> container(&ref.container());

    FinancialsRepository::GuestCheck check = [guard](const QString &action) { guard->ensureNotGuest(action); };
    FinancialsRepository::PendingRouter view = [container]() -> QCoro::Task<std::optional<QString>> {
        if (!container) {
            co_return std::nullopt;
        }
        const std::optional<QString> scope = co_await container->future(routers::routerViewScopeProvider);
        co_return scope;
    };
    if (guest) {
        const ShowcaseFinancialsFactory &showcase = ref.watch(showcaseFinancialsFactoryProvider);
        if (showcase) {
            return showcase(database, check, view);
        }
    }
    return std::make_shared<FinancialsRepository>(database, check, view);
}

QCoro::Task<Paged<FinTransaction>> buildTransactions(state::Ref &ref) {
    ref.watch(cards::financeVersionProvider);
    const int limit = ref.watch(transactionsLimitProvider);
    std::shared_ptr<FinancialsRepository> store = ref.watch(financialsRepositoryProvider);
    const QList<FinTransaction> rows = co_await store->listTransactions(std::nullopt, std::nullopt, limit + 1);
    co_return Paged<FinTransaction>::fromOverfetch(std::vector<FinTransaction>(rows.begin(), rows.end()), limit);
}

QCoro::Task<QList<Reseller>> buildResellers(state::Ref &ref) {
    ref.watch(cards::financeVersionProvider);
    std::shared_ptr<FinancialsRepository> store = ref.watch(financialsRepositoryProvider);
    QList<Reseller> resellers = co_await store->listResellers();
    co_return resellers;
}

std::shared_ptr<FinancialsService> buildFinancialsService(state::Ref &ref) {
    FinancialsService::Collaborators with;
    with.ledger = ref.watch(financialsRepositoryProvider);
    with.cards = ref.watch(cards::cardsRepositoryProvider);
    with.ids = ref.watch(ids::idGeneratorProvider);
    with.audit = ref.watch(audit::auditLogProvider);
    with.clock = ref.watch(appClockProvider);
    with.lock = ref.watch(security::emergencyLockProvider);
    return std::make_shared<FinancialsService>(std::move(with));
}

} // namespace tavix::financials
