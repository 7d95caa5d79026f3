#pragma once

// Public face: the ledger's records, which the demo data stands in for.

#include "core/db/database.h"
#include "features/financials/fin_records.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tavix::financials {

// Refuses a reseller's commission that is not a percent from 0 to 100 (ArgumentError).
void ensureCommissionInRange(double percent);

// The sales ledger and the resellers in the local database. Reads show the router in view (none:
// every router); rows without a router are global: they are listed for every router and counted
// in no router's revenue. Every sum and grouping is done by SQLite. Writes run in the caller's
// transaction, so one money action commits or rolls back whole, and are refused for a guest
// before anything is written. The reads are virtual: the guests' demonstration store answers
// them from its own data.
class FinancialsRepository {
public:
    using GuestCheck = std::function<void(const QString &action)>;
    using PendingRouter = std::function<QCoro::Task<std::optional<QString>>()>;

    FinancialsRepository(std::shared_ptr<db::Database> database, GuestCheck guestCheck,
                         PendingRouter viewRouter = {});
    virtual ~FinancialsRepository() = default;

    // The columns updateReseller may change.
    static const QStringList &updatableResellerColumns();

    const std::shared_ptr<db::Database> &database() const { return m_db; }

    // ---- writes ----
    // Fills in the router: the batch's router, else for card rows (sale, usage, refund) the
    // active router; every other row stays global.
    QCoro::Task<> insertTransaction(FinTransaction transaction, db::Executor txn);
    // Adds the amount, rounded to cents, to the balance; an unknown id changes nothing.
    QCoro::Task<> adjustBalance(QString resellerId, double amount, db::Executor txn);
    QCoro::Task<> insertReseller(Reseller reseller, db::Executor txn);
    // Changes the given columns of one reseller, on the database itself; any column outside
    // updatableResellerColumns(), and a commission outside 0 to 100, is refused before
    // anything is written.
    QCoro::Task<> updateReseller(QString resellerId, QVariantMap values);

    // ---- reads ----
    virtual QCoro::Task<std::optional<Reseller>> getReseller(QString resellerId, db::Executor executor);
    // Every reseller (of every router), by name.
    virtual QCoro::Task<QList<Reseller>> listResellers();
    QCoro::Task<std::optional<QString>> viewRouterId();
    // Revenue, cost and cards of the card use and refund rows in [from, to).
    virtual QCoro::Task<FinancialSummary> summary(std::optional<QDateTime> from = std::nullopt,
                                                  std::optional<QDateTime> to = std::nullopt);
    // The 30 local days ending with the day of `now`, oldest first, zeros included.
    virtual QCoro::Task<QList<DailyPoint>> dailyRevenue(QDateTime now);
    // At most 10 resellers by cards, then revenue, counted from `since`; every reseller takes part.
    virtual QCoro::Task<QList<ResellerSales>> topResellers(QDateTime since);
    virtual QCoro::Task<QList<ProfileSales>> topProfiles(QDateTime since, int limit = 10);
    // Newest first (same moment: higher id first); every row when `limit` is none.
    virtual QCoro::Task<QList<FinTransaction>> listTransactions(std::optional<QDateTime> from = std::nullopt,
                                                                std::optional<QDateTime> to = std::nullopt,
                                                                std::optional<int> limit = std::nullopt);

protected:
    void ensureNotGuest(const QString &action) const;

    std::shared_ptr<db::Database> m_db;

private:
    GuestCheck m_guestCheck;
    PendingRouter m_viewRouter;
};

} // namespace tavix::financials
