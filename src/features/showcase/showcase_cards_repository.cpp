/*
 * Answers card reads from the demonstration data while the real card store holds no batch, and
 * from the base repository otherwise. Every overridden read first awaits showcaseActive, whose
 * answer comes from one shared task built in the constructor, so the decision is made once per
 * object. Only reads are overridden; all other calls reach the base store.
 */
#include "features/showcase/showcase_cards_repository.h"

#include <QSet>

namespace tavix::showcase {

using cards::CardBatch;
using cards::CardStatus;
using cards::HotspotCard;

ShowcaseCardsRepository::ShowcaseCardsRepository(std::shared_ptr<db::Database> database,
                                                 GuestCheck guestCheck, PendingRouter activeRouter,
                                                 PendingRouter viewRouter,
                                                 std::shared_ptr<const ShowcaseData> showcase)
    : CardsRepository(std::move(database), std::move(guestCheck), std::move(activeRouter),
                      std::move(viewRouter))
    , m_showcase(std::move(showcase))
    , m_active([this]() -> QCoro::Task<bool> {
        // The base count is called by name, because the override below awaits this same task and
        // would wait on itself.
        const qint64 real = co_await CardsRepository::countBatches();
        co_return real == 0;
    }) {}

QCoro::Task<bool> ShowcaseCardsRepository::showcaseActive() {
    return m_active.get();
}

// In demonstration mode `activeRouterOnly` is ignored.
QCoro::Task<QList<CardBatch>> ShowcaseCardsRepository::listBatches(bool activeRouterOnly,
                                                                   std::optional<int> limit) {
    const bool demo = co_await showcaseActive();
    if (!demo) {
        auto real = co_await CardsRepository::listBatches(activeRouterOnly, limit);
        co_return real;
    }
    QList<CardBatch> batches = m_showcase->batches();
    // A limit of 2 over 5 batches returns the first two; a negative limit, or one at least the
    // batch count, returns all of them.
    if (limit && *limit >= 0 && *limit < batches.size()) {
        batches = batches.first(*limit);
    }
    co_return batches;
}

QCoro::Task<std::optional<CardBatch>> ShowcaseCardsRepository::getBatch(QString id) {
    const bool demo = co_await showcaseActive();
    if (!demo) {
        auto real = co_await CardsRepository::getBatch(id);
        co_return real;
    }
    // The first batch with a matching id answers; none gives an empty result.
    for (const CardBatch &batch : m_showcase->batches()) {
        if (batch.id == id) {
            co_return batch;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<QHash<QString, CardBatch>> ShowcaseCardsRepository::batchesByIds(QStringList ids) {
    const bool demo = co_await showcaseActive();
    if (!demo) {
        auto real = co_await CardsRepository::batchesByIds(ids);
        co_return real;
    }
    // Repeated ids collapse in the set, and ids with no demonstration batch are simply absent from
    // the result.
    const QSet<QString> wanted(ids.begin(), ids.end());
    QHash<QString, CardBatch> found;
    for (const CardBatch &batch : m_showcase->batches()) {
        if (wanted.contains(batch.id)) {
            found.insert(batch.id, batch);
        }
    }
    co_return found;
}

QCoro::Task<QList<HotspotCard>> ShowcaseCardsRepository::cardsOfBatch(QString batchId) {
    const bool demo = co_await showcaseActive();
    if (!demo) {
        auto real = co_await CardsRepository::cardsOfBatch(batchId);
        co_return real;
    }
    QList<HotspotCard> result;
    // Cards keep the order they have in the demonstration data.
    for (const HotspotCard &card : m_showcase->cards()) {
        if (card.batchId == batchId) {
            result.append(card);
        }
    }
    co_return result;
}

QCoro::Task<QHash<QString, HotspotCard>> ShowcaseCardsRepository::findByUsernames(QStringList names) {
    const bool demo = co_await showcaseActive();
    if (!demo) {
        auto real = co_await CardsRepository::findByUsernames(names);
        co_return real;
    }
    const QSet<QString> wanted(names.begin(), names.end());
    QHash<QString, HotspotCard> found;
    // User names of the demonstration cards may repeat: the lowest serial answers.
    for (const HotspotCard &card : m_showcase->cards()) {
        if (wanted.contains(card.username) && !found.contains(card.username)) {
            found.insert(card.username, card);
        }
    }
    co_return found;
}

QCoro::Task<QHash<QString, QString>> ShowcaseCardsRepository::resellerNames() {
    const bool demo = co_await showcaseActive();
    if (!demo) {
        auto real = co_await CardsRepository::resellerNames();
        co_return real;
    }
    QHash<QString, QString> names;
    // A reseller id that repeats keeps the name of its last entry.
    for (const ShowcaseReseller &reseller : m_showcase->resellers()) {
        names.insert(reseller.id, reseller.name);
    }
    co_return names;
}

QCoro::Task<qint64> ShowcaseCardsRepository::countBatches() {
    const bool demo = co_await showcaseActive();
    if (!demo) {
        auto real = co_await CardsRepository::countBatches();
        co_return real;
    }
    // The demonstration count does not affect showcaseActive, which counts the real batches only.
    co_return qint64(m_showcase->batches().size());
}

QCoro::Task<QHash<QString, cards::BatchStatusSummary>> ShowcaseCardsRepository::allBatchSummaries() {
    const bool demo = co_await showcaseActive();
    if (!demo) {
        auto real = co_await CardsRepository::allBatchSummaries();
        co_return real;
    }
    // Cards are grouped by batch first, so a batch with no cards gets no summary.
    QHash<QString, QList<HotspotCard>> byBatch;
    for (const HotspotCard &card : m_showcase->cards()) {
        byBatch[card.batchId].append(card);
    }
    QHash<QString, cards::BatchStatusSummary> summaries;
    for (auto it = byBatch.cbegin(); it != byBatch.cend(); ++it) {
        summaries.insert(it.key(), cards::BatchStatusSummary(ShowcaseData::statusCounts(it.value())));
    }
    co_return summaries;
}

QCoro::Task<std::map<CardStatus, qint64>> ShowcaseCardsRepository::globalStatusCounts() {
    const bool demo = co_await showcaseActive();
    if (!demo) {
        auto real = co_await CardsRepository::globalStatusCounts();
        co_return real;
    }
    // The totals span every demonstration card, across all batches.
    co_return ShowcaseData::statusCounts(m_showcase->cards());
}

} // namespace tavix::showcase
