#pragma once

#include "features/financials/financials_repository.h"
#include "features/showcase/showcase_data.h"

#include <functional>
#include <memory>

namespace tavix::showcase {

// A guest's ledger: while the demonstration data is in force (the guest's card store shows its
// demonstration vault) the reads answer from the demonstration resellers and rows; otherwise,
// and for every write, it is the plain ledger.
class ShowcaseFinancialsRepository final : public financials::FinancialsRepository {
public:
    using IsActive = std::function<QCoro::Task<bool>()>;

    ShowcaseFinancialsRepository(std::shared_ptr<db::Database> database, GuestCheck guestCheck,
                                 PendingRouter viewRouter, std::shared_ptr<const ShowcaseData> showcase,
                                 IsActive isActive);

    QCoro::Task<std::optional<financials::Reseller>> getReseller(QString resellerId, db::Executor executor) override;
    QCoro::Task<QList<financials::Reseller>> listResellers() override;
    QCoro::Task<financials::FinancialSummary> summary(std::optional<QDateTime> from = std::nullopt,
                                                      std::optional<QDateTime> to = std::nullopt) override;
    QCoro::Task<QList<financials::DailyPoint>> dailyRevenue(QDateTime now) override;
    QCoro::Task<QList<financials::ResellerSales>> topResellers(QDateTime since) override;
    QCoro::Task<QList<financials::ProfileSales>> topProfiles(QDateTime since, int limit = 10) override;
    QCoro::Task<QList<financials::FinTransaction>> listTransactions(std::optional<QDateTime> from = std::nullopt,
                                                                    std::optional<QDateTime> to = std::nullopt,
                                                                    std::optional<int> limit = std::nullopt) override;

    // The demonstration records in the ledger's own forms.
    static financials::Reseller toReseller(const ShowcaseReseller &reseller);
    static financials::FinTransaction toTransaction(const ShowcaseTransaction &row);

private:
    QCoro::Task<bool> active();
    // The card use and refund rows in [from, to), newest first.
    QList<financials::FinTransaction> revenueRows(const std::optional<QDateTime> &from,
                                                  const std::optional<QDateTime> &to) const;

    std::shared_ptr<const ShowcaseData> m_showcase;
    IsActive m_isActive;
};

} // namespace tavix::showcase
