#pragma once

// Public face: the reports screen's providers and the report queries, which the financials
// screen's charts action leads to.

#include "core/state/provider_container.h"
#include "features/financials/financials_repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tavix::cards {
class CardsRepository;
}
namespace tavix::showcase {
class ShowcaseData;
}

namespace tavix::reports {

// One local calendar day of the sales series: the counted ledger rows (card use and refunds).
struct DailyProfitPoint {
    QDateTime day; // the local midnight that starts the day
    double revenue = 0;
    double cost = 0;
    qint64 cards = 0;
    bool operator==(const DailyProfitPoint &) const = default;
};

// At which local hours and weekdays (0 = Monday) cards were activated and sold.
struct CardActivityStats {
    std::array<qint64, 24> activationsByHour{};
    std::array<qint64, 24> salesByHour{};
    std::array<qint64, 7> activationsByWeekday{};
    std::array<qint64, 7> salesByWeekday{};

    qint64 totalActivations() const;
    qint64 totalSales() const;
    bool isEmpty() const { return totalActivations() == 0 && totalSales() == 0; }
    // The busiest hour of the activations, or of the sales when nothing was activated; the
    // earliest on a tie; none when nothing happened.
    std::optional<int> peakHour() const;
    bool operator==(const CardActivityStats &) const = default;
};

// The moment a card took a status, as the vault stores it.
enum class ActivityColumn { activatedAt, soldAt };

// The report queries of the last N days, for the router in view. A guest whose demonstration
// data is in force gets the answers of that data.
class ReportsRepository {
public:
    using ShowcaseActive = std::function<QCoro::Task<bool>()>;

    ReportsRepository(std::shared_ptr<financials::FinancialsRepository> financials,
                      std::shared_ptr<cards::CardsRepository> cards,
                      std::shared_ptr<const showcase::ShowcaseData> showcase = nullptr,
                      ShowcaseActive showcaseActive = {});

    // Local midnight of the day `days` − 1 days before the day of `now`.
    static QDateTime startOf(const QDateTime &now, int days);

    // One point per local day of the period (today and the days − 1 before), oldest first;
    // none for a count of 0 or less.
    QCoro::Task<QList<DailyProfitPoint>> dailyProfit(int days, QDateTime now) const;
    // Every card sold or activated at or after `since`.
    QCoro::Task<CardActivityStats> cardActivity(QDateTime since) const;
    // Whether the answers come from the demonstration data.
    QCoro::Task<bool> showcaseActive() const;

    const std::shared_ptr<financials::FinancialsRepository> &financials() const { return m_financials; }

private:
    std::shared_ptr<financials::FinancialsRepository> m_financials;
    std::shared_ptr<cards::CardsRepository> m_cards;
    std::shared_ptr<const showcase::ShowcaseData> m_showcase;
    ShowcaseActive m_showcaseActive;
};

std::shared_ptr<ReportsRepository> buildReportsRepository(state::Ref &ref);
inline const state::Provider<std::shared_ptr<ReportsRepository>> reportsRepositoryProvider{
    QStringLiteral("reportsRepository"), buildReportsRepository};

// The report families of a day count; each is worked out again after a money change (and the
// card activity after a vault change too). A screen that stops showing a count drops its
// providers with dropReports.
const state::AsyncProvider<QList<DailyProfitPoint>> &dailyProfitProvider(int days);
const state::AsyncProvider<QList<financials::ResellerSales>> &resellerSalesProvider(int days);
const state::AsyncProvider<QList<financials::ProfileSales>> &profileSalesProvider(int days);
const state::AsyncProvider<CardActivityStats> &cardActivityProvider(int days);
void dropReports(state::ProviderContainer &container, int days);

} // namespace tavix::reports
