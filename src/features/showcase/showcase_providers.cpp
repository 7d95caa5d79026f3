#include "features/showcase/showcase_providers.h"

#include "core/utils/app_clock.h"
#include "domain/cards/cards_providers.h"
#include "features/financials/financials_providers.h"
#include "features/showcase/showcase_cards_repository.h"
#include "features/showcase/showcase_financials_repository.h"

namespace tavix::showcase {

std::shared_ptr<const ShowcaseData> buildShowcaseData(state::Ref &ref) {
    return std::make_shared<const ShowcaseData>(ref.read(appClockProvider)->now());
}

QCoro::Task<bool> buildShowcaseActive(state::Ref &ref) {
    ref.watch(cards::vaultVersionProvider);
    std::shared_ptr<cards::CardsRepository> store = ref.watch(cards::cardsRepositoryProvider);
    auto showcase = std::dynamic_pointer_cast<ShowcaseCardsRepository>(store);
    if (!showcase) {
        co_return false;
    }
    co_return co_await showcase->showcaseActive();
}

void installShowcase(state::ProviderContainer &container) {
    container.overrideWith(cards::showcaseCardsFactoryProvider, [](state::Ref &ref) {
        std::shared_ptr<const ShowcaseData> data = ref.watch(showcaseDataProvider);
        return cards::ShowcaseCardsFactory(
            [data](std::shared_ptr<db::Database> database, cards::CardsRepository::GuestCheck check,
                   cards::CardsRepository::PendingRouter active,
                   cards::CardsRepository::PendingRouter view) -> std::shared_ptr<cards::CardsRepository> {
                return std::make_shared<ShowcaseCardsRepository>(std::move(database), std::move(check),
                                                                 std::move(active), std::move(view), data);
            });
    });
    // The guest ledger shows the demonstration rows exactly while the guest card store shows the
    // demonstration vault.
    container.overrideWith(financials::showcaseFinancialsFactoryProvider, [](state::Ref &ref) {
        std::shared_ptr<const ShowcaseData> data = ref.watch(showcaseDataProvider);
        auto cardStore = std::dynamic_pointer_cast<ShowcaseCardsRepository>(ref.watch(cards::cardsRepositoryProvider));
        ShowcaseFinancialsRepository::IsActive isActive = [cardStore]() -> QCoro::Task<bool> {
            if (!cardStore) {
                co_return false;
            }
            const bool active = co_await cardStore->showcaseActive();
            co_return active;
        };
        return financials::ShowcaseFinancialsFactory(
            [data, isActive](std::shared_ptr<db::Database> database, financials::FinancialsRepository::GuestCheck check,
                             financials::FinancialsRepository::PendingRouter view)
                -> std::shared_ptr<financials::FinancialsRepository> {
                return std::make_shared<ShowcaseFinancialsRepository>(std::move(database), std::move(check),
                                                                      std::move(view), data, isActive);
            });
    });
}

} // namespace tavix::showcase
