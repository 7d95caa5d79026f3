#pragma once

// Public face: the sales ledger that the vault, the hotspot users and the limits editor record money through.

#include "core/db/database.h"
#include "domain/cards/card_batch.h"
#include "domain/cards/hotspot_card.h"
#include "features/financials/fin_records.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tavix {
class AppClock;
}
namespace tavix::audit {
class AuditLog;
}
namespace tavix::cards {
class CardsRepository;
}
namespace tavix::ids {
class IdGenerator;
}
namespace tavix::security {
class EmergencyLock;
}

namespace tavix::financials {

class FinancialsRepository;

// The outcome of a sale: its ledger row as written (router not filled in) and the cards sold, as
// they were before the sale, in serial order.
struct SaleResult {
    FinTransaction transaction;
    QList<cards::HotspotCard> cards;
};

struct SellRequest {
    QString batchId;
    int count = 0;
    std::optional<QString> resellerId;
    std::optional<double> unitPrice;
    bool deductFromBalance = true;
    QString note;
    // When given and not empty, exactly these cards are sold and `count` is not used.
    std::optional<QStringList> specificCardIds;
};

// Every money action of the owner: selling cards, cancelling them with or without a refund, the
// revenue of cards that came into use, an extra charge on a card edit, a reseller's top-up and a
// new reseller. Each action passes the emergency lock first (except the revenue of card use,
// which runs inside the router reconciliation), checks its input and then writes its ledger rows,
// balance and card changes and its audit record in one transaction: a refusal inside leaves
// nothing behind. Refusals are ArgumentError (bad input) or StateError (the data does not allow
// it). The service never raises the finance version; its callers do after success.
class FinancialsService {
public:
    struct Collaborators {
        std::shared_ptr<FinancialsRepository> ledger;
        std::shared_ptr<cards::CardsRepository> cards;
        std::shared_ptr<ids::IdGenerator> ids;
        std::shared_ptr<audit::AuditLog> audit;
        std::shared_ptr<AppClock> clock;
        std::shared_ptr<security::EmergencyLock> lock;
    };

    explicit FinancialsService(Collaborators collaborators);

    // The unit price for a reseller: the batch price less the commission, in cents.
    static double effectiveUnitPrice(double batchPrice, double commissionPct);

    QCoro::Task<SaleResult> sellCards(SellRequest request);
    // Returns how many cards changed to cancelled.
    QCoro::Task<qint64> cancelCards(QStringList cardIds, bool refund, QString reason = {});
    // Cards that just came into use: one usage row per (batch, reseller), in the caller's
    // transaction; groups worth nothing are skipped with a console line.
    QCoro::Task<> recordUsageRevenue(QList<cards::HotspotCard> cards, QHash<QString, cards::CardBatch> batches,
                                     QDateTime at, db::Executor txn);
    QCoro::Task<FinTransaction> recordExtraCharge(double amount, std::optional<QString> batchId,
                                                  bool deductFromBalance, QString note, QString profile,
                                                  std::optional<QString> resellerId);
    QCoro::Task<> topUp(QString resellerId, double amount);
    QCoro::Task<Reseller> createReseller(QString name, QString phone, double commissionPct, double openingBalance);

private:
    Collaborators m_with;
};

} // namespace tavix::financials
