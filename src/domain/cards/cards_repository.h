#pragma once

#include "core/db/database.h"
#include "core/utils/app_exception.h"
#include "core/utils/shared_task.h"
#include "domain/cards/card_batch.h"
#include "domain/cards/card_status.h"
#include "domain/cards/hotspot_card.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tavix::cards {

// A batch that belongs to another router than the active one was about to be changed.
class WrongRouterException : public AppException {
public:
    WrongRouterException(const QString &routerName);
};

struct DemoDataCounts {
    qint64 batches = 0;
    qint64 cards = 0;
};

// Columns that callers may change through updateBatch and updateCard; any other name is refused.
namespace updatable {
const QStringList &batchColumns();
const QStringList &cardColumns();
} // namespace updatable

// The one store of the card vault: batches and cards of every router, and the queue of user
// names waiting to be removed from a router. Reads of lists, counts and summaries show the view
// router (or every router when there is none); router-bound operations concern the active router;
// lookups by id or user name ignore routers, as ids and user names are unique in the whole vault.
// Every write is refused for a guest account before anything is written.
class CardsRepository {
public:
    using GuestCheck = std::function<void(const QString &action)>;
    using PendingRouter = std::function<QCoro::Task<std::optional<QString>>()>;

    // `activeRouter`: the active router id (resolved from the database when not given);
    // `viewRouter`: the router filter of lists (none = every router).
    CardsRepository(std::shared_ptr<db::Database> database, GuestCheck guestCheck,
                    PendingRouter activeRouter = {}, PendingRouter viewRouter = {});
    virtual ~CardsRepository() = default;

    static constexpr int chunkSize = 500;

    // ---- reads (the first nine may be answered differently for guests) ----
    virtual QCoro::Task<QList<CardBatch>> listBatches(bool activeRouterOnly = false,
                                                       std::optional<int> limit = std::nullopt);
    virtual QCoro::Task<std::optional<CardBatch>> getBatch(QString id);
    virtual QCoro::Task<QHash<QString, CardBatch>> batchesByIds(QStringList ids);
    virtual QCoro::Task<QList<HotspotCard>> cardsOfBatch(QString batchId);
    virtual QCoro::Task<QHash<QString, HotspotCard>> findByUsernames(QStringList names);
    virtual QCoro::Task<QHash<QString, QString>> resellerNames();
    virtual QCoro::Task<qint64> countBatches();
    virtual QCoro::Task<QHash<QString, BatchStatusSummary>> allBatchSummaries();
    virtual QCoro::Task<std::map<CardStatus, qint64>> globalStatusCounts();

    QCoro::Task<QList<HotspotCard>> cardsByIds(QStringList ids, db::Executor txn);
    QCoro::Task<QList<HotspotCard>> pickAvailable(QString batchId, int n, db::Executor txn);
    QCoro::Task<QSet<QString>> allUsernames();
    QCoro::Task<QSet<QString>> liveUsernamesOfSyncedBatches(bool demo, QList<CardStatus> statuses);
    QCoro::Task<std::map<CardStatus, qint64>> statusCountsBefore(std::optional<QDateTime> before);
    QCoro::Task<QStringList> cardIdsWhere(std::optional<QDateTime> before, QList<CardStatus> statuses);
    QCoro::Task<DemoDataCounts> demoDataCounts();
    QCoro::Task<QList<CardBatch>> listCleanupCandidates();
    QCoro::Task<bool> isImageReferenced(QString key);
    QCoro::Task<std::optional<QString>> viewRouterId();
    QCoro::Task<QString> routerName(QString routerId);
    QCoro::Task<> ensureActiveRouterBatch(CardBatch batch);
    QCoro::Task<QString> activeRouterId(std::optional<db::Executor> txn = std::nullopt);

    // ---- writes ----
    QCoro::Task<> insertBatchWithCards(CardBatch batch, QList<HotspotCard> cards, db::Executor txn);
    QCoro::Task<> updateBatch(QString id, QVariantMap values);
    // Gives a batch its uptime limit and time label, and every card of the batch that label, in
    // one transaction: either all of them change or none.
    QCoro::Task<> setBatchTime(QString id, QString limitUptime, QString timeLabel);
    QCoro::Task<qint64> updateCard(QString id, QVariantMap values, QDateTime at);
    QCoro::Task<qint64> updateCardsProfile(QStringList names, QString profile, QDateTime at);
    QCoro::Task<> markBatchPrinted(QString batchId, QDateTime at, bool reprint);
    struct SaleDetails {
        std::optional<QString> resellerId;
        std::optional<double> soldPrice;
        std::optional<QString> transactionId;
    };
    QCoro::Task<qint64> transition(QStringList ids, CardStatus target, QDateTime at, SaleDetails sale = {},
                                   std::optional<db::Executor> txn = std::nullopt);
    QCoro::Task<qint64> markRouterDeleted(QStringList names, QDateTime at);
    // Both queue the deleted cards' names for removal from their batch's router when asked,
    // except the cards of demonstration batches, whose names are never queued. deleteBatch
    // returns the number of names queued, deleteCards the number of cards deleted.
    QCoro::Task<qint64> deleteBatch(QString id, bool queueRouterRemoval = true);
    QCoro::Task<qint64> deleteCards(QStringList ids, bool queueRouterRemovals = true);
    QCoro::Task<> deleteRouterData(QString routerId, db::Executor txn);

    // ---- the router removal queue ----
    QCoro::Task<> addPendingRemovals(QStringList names, QString routerId, db::Executor txn);
    QCoro::Task<qint64> clearPendingRemovals(QStringList names);
    QCoro::Task<QStringList> listPendingRemovals(std::optional<int> limit = std::nullopt);
    // The user names waiting for removal from any router.
    QCoro::Task<QSet<QString>> allPendingRemovalNames();
    QCoro::Task<qint64> countPendingRemovals();

    // Distinct values, first occurrence kept, cut into IN lists of at most chunkSize values.
    static QList<QStringList> chunked(const QStringList &values);
    static QString marks(qsizetype count);

protected:
    std::shared_ptr<db::Database> m_db;

private:
    void ensureNotGuest(const QString &action) const;
    QCoro::Task<qint64> transitionIn(db::Executor txn, QStringList ids, CardStatus target, QDateTime at,
                                     SaleDetails sale);

    GuestCheck m_guestCheck;
    PendingRouter m_activeRouterSource;
    std::shared_ptr<SharedTask<QString>> m_activeRouter;
    std::shared_ptr<SharedTask<std::optional<QString>>> m_viewRouter;
};

// A result row as a column map, the form the records read.
QVariantMap rowToMap(const db::Row &row);

} // namespace tavix::cards
