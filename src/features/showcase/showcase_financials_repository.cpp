#include "features/showcase/showcase_financials_repository.h"

#include "core/utils/formatters.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::showcase {

using financials::DailyPoint;
using financials::FinancialSummary;
using financials::FinTransaction;
using financials::ProfileSales;
using financials::Reseller;
using financials::ResellerSales;
using financials::TransactionType;

namespace {
constexpr qint64 daySeconds = 24 * 3600;
}

ShowcaseFinancialsRepository::ShowcaseFinancialsRepository(std::shared_ptr<db::Database> database,
                                                           GuestCheck guestCheck, PendingRouter viewRouter,
                                                           std::shared_ptr<const ShowcaseData> showcase,
                                                           IsActive isActive)
    : FinancialsRepository(std::move(database), std::move(guestCheck), std::move(viewRouter))
    , m_showcase(std::move(showcase))
    , m_isActive(std::move(isActive)) {}

Reseller ShowcaseFinancialsRepository::toReseller(const ShowcaseReseller &reseller) {
    Reseller r;
    r.id = reseller.id;
    r.name = reseller.name;
    r.phone = reseller.phone;
    r.balance = reseller.balance;
    r.commissionPct = reseller.commissionPercent;
    r.active = reseller.active;
    r.createdAt = reseller.createdAt;
    return r;
}

FinTransaction ShowcaseFinancialsRepository::toTransaction(const ShowcaseTransaction &row) {
    FinTransaction t;
    t.id = row.id;
    t.type = financials::transaction_type::fromValue(row.type);
    if (!row.resellerId.isEmpty()) {
        t.resellerId = row.resellerId;
    }
    t.batchId = row.batchId;
    t.profile = row.profile;
    t.cardCount = row.cards;
    t.amount = row.amount;
    t.cost = row.cost;
    t.note = row.note;
    t.createdAt = row.createdAt;
    t.deducted = row.deducted;
    t.routerId = row.routerId;
    return t;
}

QCoro::Task<bool> ShowcaseFinancialsRepository::active() {
    if (!m_isActive) {
        co_return false;
    }
    const bool on = co_await m_isActive();
    co_return on;
}

QList<FinTransaction> ShowcaseFinancialsRepository::revenueRows(const std::optional<QDateTime> &from,
                                                                const std::optional<QDateTime> &to) const {
    QList<FinTransaction> rows;
    for (const ShowcaseTransaction &row : m_showcase->transactions()) {
        const FinTransaction t = toTransaction(row);
        if (financials::transaction_type::isRevenue(t.type) && ShowcaseData::inRange(t.createdAt, from, to)) {
            rows.append(t);
        }
    }
    return rows;
}

QCoro::Task<std::optional<Reseller>> ShowcaseFinancialsRepository::getReseller(QString resellerId,
                                                                               db::Executor executor) {
    const bool demo = co_await active();
    if (!demo) {
        auto real = co_await FinancialsRepository::getReseller(resellerId, executor);
        co_return real;
    }
    for (const ShowcaseReseller &reseller : m_showcase->resellers()) {
        if (reseller.id == resellerId) {
            co_return toReseller(reseller);
        }
    }
    co_return std::nullopt;
}

QCoro::Task<QList<Reseller>> ShowcaseFinancialsRepository::listResellers() {
    const bool demo = co_await active();
    if (!demo) {
        auto real = co_await FinancialsRepository::listResellers();
        co_return real;
    }
    QList<Reseller> resellers;
    for (const ShowcaseReseller &reseller : m_showcase->resellers()) {
        resellers.append(toReseller(reseller));
    }
    co_return resellers;
}

QCoro::Task<FinancialSummary> ShowcaseFinancialsRepository::summary(std::optional<QDateTime> from,
                                                                    std::optional<QDateTime> to) {
    const bool demo = co_await active();
    if (!demo) {
        auto real = co_await FinancialsRepository::summary(from, to);
        co_return real;
    }
    double revenue = 0;
    double cost = 0;
    FinancialSummary result;
    for (const FinTransaction &t : revenueRows(from, to)) {
        revenue += t.amount;
        cost += t.cost;
        result.cards += t.cardCount;
        if (t.type == TransactionType::usage) {
            ++result.count;
        }
    }
    result.revenue = roundMoney(revenue);
    result.cost = roundMoney(cost);
    co_return result;
}

QCoro::Task<QList<DailyPoint>> ShowcaseFinancialsRepository::dailyRevenue(QDateTime now) {
    const bool demo = co_await active();
    if (!demo) {
        auto real = co_await FinancialsRepository::dailyRevenue(now);
        co_return real;
    }
    constexpr int days = 30;
    const QDateTime start = now.toLocalTime().date().startOfDay().addSecs(daySeconds - days * daySeconds);
    QList<DailyPoint> points;
    for (int i = 0; i < days; ++i) {
        points.append(DailyPoint{start.addSecs(i * daySeconds), 0, 0});
    }
    for (const FinTransaction &t : revenueRows(start, start.addSecs(days * daySeconds))) {
        const qint64 i = start.secsTo(t.createdAt) / daySeconds;
        if (i >= 0 && i < days) {
            points[i].amount += t.amount;
            points[i].cards += t.cardCount;
        }
    }
    co_return points;
}

QCoro::Task<QList<ResellerSales>> ShowcaseFinancialsRepository::topResellers(QDateTime since) {
    const bool demo = co_await active();
    if (!demo) {
        auto real = co_await FinancialsRepository::topResellers(since);
        co_return real;
    }
    const QList<FinTransaction> rows = revenueRows(since, std::nullopt);
    QList<ResellerSales> result;
    for (const ShowcaseReseller &reseller : m_showcase->resellers()) {
        ResellerSales sales;
        sales.reseller = toReseller(reseller);
        double revenue = 0;
        for (const FinTransaction &t : rows) {
            if (t.resellerId == reseller.id) {
                sales.cards += t.cardCount;
                revenue += t.amount;
                ++sales.count;
            }
        }
        sales.revenue = roundMoney(revenue);
        result.append(sales);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const ResellerSales &a, const ResellerSales &b) { return a.cards > b.cards; });
    co_return result.mid(0, 10);
}

QCoro::Task<QList<ProfileSales>> ShowcaseFinancialsRepository::topProfiles(QDateTime since, int limit) {
    const bool demo = co_await active();
    if (!demo) {
        auto real = co_await FinancialsRepository::topProfiles(since, limit);
        co_return real;
    }
    QList<ProfileSales> result;
    QList<double> revenues;
    for (const FinTransaction &t : revenueRows(since, std::nullopt)) {
        auto it = std::find_if(result.begin(), result.end(),
                               [&t](const ProfileSales &p) { return p.profile == t.profile; });
        if (it == result.end()) {
            result.append(ProfileSales{t.profile, 0, 0});
            revenues.append(0);
            it = result.end() - 1;
        }
        it->cards += t.cardCount;
        revenues[it - result.begin()] += t.amount;
    }
    for (qsizetype i = 0; i < result.size(); ++i) {
        result[i].revenue = roundMoney(revenues.at(i));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const ProfileSales &a, const ProfileSales &b) { return a.cards > b.cards; });
    co_return result.mid(0, std::max(0, limit));
}

QCoro::Task<QList<FinTransaction>> ShowcaseFinancialsRepository::listTransactions(std::optional<QDateTime> from,
                                                                                  std::optional<QDateTime> to,
                                                                                  std::optional<int> limit) {
    const bool demo = co_await active();
    if (!demo) {
        auto real = co_await FinancialsRepository::listTransactions(from, to, limit);
        co_return real;
    }
    QList<FinTransaction> rows;
    for (const ShowcaseTransaction &row : m_showcase->transactions()) {
        if (limit && rows.size() >= *limit) {
            break;
        }
        if (ShowcaseData::inRange(row.createdAt, from, to)) {
            rows.append(toTransaction(row));
        }
    }
    co_return rows;
}

} // namespace tavix::showcase
