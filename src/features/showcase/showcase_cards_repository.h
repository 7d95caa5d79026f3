#pragma once

#include "core/utils/shared_task.h"
#include "domain/cards/cards_repository.h"
#include "features/showcase/showcase_data.h"

#include <memory>

namespace tavix::showcase {

// A guest's card store: while the real vault of the router in view holds no batch, its reads
// answer from the demonstration data; otherwise, and for every write, it is the plain store.
// Whether the demonstration data is in force is decided once per store object.
class ShowcaseCardsRepository final : public cards::CardsRepository {
public:
    ShowcaseCardsRepository(std::shared_ptr<db::Database> database, GuestCheck guestCheck,
                            PendingRouter activeRouter, PendingRouter viewRouter,
                            std::shared_ptr<const ShowcaseData> showcase);

    // True when the real vault in view has no batch; a failed count is kept like an answer.
    QCoro::Task<bool> showcaseActive();
    const std::shared_ptr<const ShowcaseData> &showcase() const { return m_showcase; }

    QCoro::Task<QList<cards::CardBatch>> listBatches(bool activeRouterOnly = false,
                                                     std::optional<int> limit = std::nullopt) override;
    QCoro::Task<std::optional<cards::CardBatch>> getBatch(QString id) override;
    QCoro::Task<QHash<QString, cards::CardBatch>> batchesByIds(QStringList ids) override;
    QCoro::Task<QList<cards::HotspotCard>> cardsOfBatch(QString batchId) override;
    QCoro::Task<QHash<QString, cards::HotspotCard>> findByUsernames(QStringList names) override;
    QCoro::Task<QHash<QString, QString>> resellerNames() override;
    QCoro::Task<qint64> countBatches() override;
    QCoro::Task<QHash<QString, cards::BatchStatusSummary>> allBatchSummaries() override;
    QCoro::Task<std::map<cards::CardStatus, qint64>> globalStatusCounts() override;

private:
    std::shared_ptr<const ShowcaseData> m_showcase;
    SharedTask<bool> m_active;
};

} // namespace tavix::showcase
