/*
 * Answers the reports screen's queries. Per-day revenue, cost and card counts come from the
 * ledger. Hour and weekday counts of card activations and sales come from SQL over the cards and
 * batches tables, or, for a guest whose demonstration data is active, from counting the showcase
 * cards in memory. Each query is wrapped in async providers, one per day count. Each watches the
 * finance version provider, and card activity also watches the vault version, so a change there
 * rebuilds it. The providers are made on first request inside function-local static families and
 * kept for the run; dropReports invalidates a count's four providers only where the given
 * container holds them.
 */
#include "features/reports/reports_repository.h"

#include "core/cloud/account.h"
#include "core/db/database.h"
#include "core/utils/app_clock.h"
#include "core/utils/formatters.h"
#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"
#include "features/financials/financials_providers.h"
#include "features/showcase/showcase_data.h"
#include "features/showcase/showcase_providers.h"

#include <QPointer>

#include <map>

using namespace Qt::StringLiterals;

namespace tavix::reports {

namespace {

// Only these two constants ever reach the statement text.
QString columnName(ActivityColumn column) {
    // Any value other than activatedAt maps to sold_at, so no other text can reach the statement.
    return column == ActivityColumn::activatedAt ? u"activated_at"_s : u"sold_at"_s;
}

// Folds any key into [0, size) even when it is negative, because C++ % keeps the sign. For k = -1
// and size 24: -1 % 24 = -1, plus 24 is 23, and 23 % 24 = 23. A stray key from the query therefore
// cannot index past the arrays.
int reduced(qint64 k, int size) {
    return int(((k % size) + size) % size);
}

// The hour and the weekday of each card's time in that column, as SQLite's 'localtime' gives
// them: every row by the offset in force at its own moment.
QCoro::Task<> fill(std::shared_ptr<db::Database> database, ActivityColumn column, qint64 since,
                   std::optional<QString> router, std::array<qint64, 24> *hours, std::array<qint64, 7> *weekdays) {
    // The qualified column, e.g. "c.sold_at"; both queries below filter and group on it.
    const QString c = u"c."_s + columnName(column);
    // The column holds milliseconds, so it is divided by 1000 to give the seconds 'unixepoch'
    // expects. %1 is left open and filled by arg with the strftime format for each query.
    const QString local = u"strftime('%1', "_s + c + u" / 1000, 'unixepoch', 'localtime')"_s;
    // Shared tail of both queries. Rows with no time in the column are skipped, and the time is
    // compared in milliseconds. The join to batches is what lets the router filter use
    // b.router_id. The placeholders run since first, then router, matching the order args is built
    // in.
    const QString where = u" AS k, COUNT(*) AS n FROM cards c JOIN batches b ON b.id = c.batch_id WHERE "_s + c +
                          u" IS NOT NULL AND "_s + c + u" >= ?"_s + (router ? u" AND b.router_id = ?"_s : QString()) +
                          u" GROUP BY k"_s;
    db::SqlArgs args{since};
    if (router) {
        args.append(*router);
    }
    const db::Rows byHour =
        co_await database->query(u"SELECT CAST("_s + local.arg(u"%H"_s) + u" AS INTEGER)"_s + where, args);
    // Counts are added with +=, so results accumulate onto whatever the caller's arrays already
    // hold.
    for (const db::Row &row : byHour) {
        (*hours)[reduced(row.integer(u"k"), 24)] += row.integer(u"n");
    }
    // %w counts from Sunday; the stats count from Monday.
    const db::Rows byDay =
        co_await database->query(u"SELECT (CAST("_s + local.arg(u"%w"_s) + u" AS INTEGER) + 6) % 7"_s + where, args);
    for (const db::Row &row : byDay) {
        (*weekdays)[reduced(row.integer(u"k"), 7)] += row.integer(u"n");
    }
}

// A card with no time in that field, or one earlier than since, adds nothing. Otherwise it adds
// one to its local hour and one to its local weekday.
void countAt(const std::optional<QDateTime> &at, const QDateTime &since, std::array<qint64, 24> &hours,
             std::array<qint64, 7> &weekdays) {
    if (!at || *at < since) {
        return;
    }
    const QDateTime local = at->toLocalTime();
    ++hours[local.time().hour()];
    // dayOfWeek runs 1 (Monday) to 7 (Sunday), so subtracting 1 gives the 0-based Monday-first
    // index.
    ++weekdays[local.date().dayOfWeek() - 1];
}

} // namespace

// Only the hour array is summed; countAt and fill add each counted card to both the hour and the
// weekday arrays, so the weekday sum would be the same.
qint64 CardActivityStats::totalActivations() const {
    qint64 sum = 0;
    for (qint64 n : activationsByHour) {
        sum += n;
    }
    return sum;
}

qint64 CardActivityStats::totalSales() const {
    qint64 sum = 0;
    for (qint64 n : salesByHour) {
        sum += n;
    }
    return sum;
}

std::optional<int> CardActivityStats::peakHour() const {
    // Activations are used as soon as there is at least one; sales are looked at only when there
    // are none.
    const std::array<qint64, 24> &counts = totalActivations() >= 1 ? activationsByHour : salesByHour;
    int best = 0;
    // The strict > keeps the earliest hour on a tie: with counts[9] = 5 and counts[14] = 5, best
    // stays 9.
    for (int h = 1; h < 24; ++h) {
        if (counts[h] > counts[best]) {
            best = h;
        }
    }
    // If every count is zero, best stays 0 with a zero count, and no hour is reported.
    return counts[best] > 0 ? std::optional<int>(best) : std::nullopt;
}

ReportsRepository::ReportsRepository(std::shared_ptr<financials::FinancialsRepository> financials,
                                     std::shared_ptr<cards::CardsRepository> cards,
                                     std::shared_ptr<const showcase::ShowcaseData> showcase,
                                     ShowcaseActive showcaseActive)
    : m_financials(std::move(financials))
    , m_cards(std::move(cards))
    , m_showcase(std::move(showcase))
    , m_showcaseActive(std::move(showcaseActive)) {}

QDateTime ReportsRepository::startOf(const QDateTime &now, int days) {
    // Converting to local time first makes the day the local calendar day. For now on 7 March with
    // days = 30, the result is local midnight of 6 February (addDays(-29)); days = 1 gives today's
    // midnight.
    return now.toLocalTime().date().addDays(1 - qint64(days)).startOfDay();
}

QCoro::Task<QList<DailyProfitPoint>> ReportsRepository::dailyProfit(int days, QDateTime now) const {
    QList<DailyProfitPoint> points;
    // With a count of zero or less, the ledger is never called.
    if (days <= 0) {
        co_return points;
    }
    // The period runs from the first local midnight to the next day's (not today's midnight
    // plus 24 hours, which misses an hour on the day clocks go back).
    const QDate today = now.toLocalTime().date();
    const QDate first = today.addDays(1 - qint64(days));
    const QDateTime start = first.startOfDay();
    const QDateTime end = today.addDays(1).startOfDay();
    // The local copy holds its own reference to the ledger through the suspensions below; this
    // object is not touched again after this line.
    std::shared_ptr<financials::FinancialsRepository> ledger = m_financials;
    // When no router is in view, rows of every router count.
    const std::optional<QString> router = co_await ledger->viewRouterId();
    const QList<financials::FinTransaction> rows = co_await ledger->listTransactions(start, end);

    struct Sums {
        double revenue = 0;
        double cost = 0;
        qint64 cards = 0;
    };
    // Every day of the period is seeded so each yields a point even with no rows. std::map keeps
    // the dates sorted, which makes the result oldest first.
    std::map<QDate, Sums> buckets;
    for (int i = 0; i < days; ++i) {
        buckets[first.addDays(i)];
    }
    for (const financials::FinTransaction &row : rows) {
        // Only card-use and refund rows add to the sums; every other transaction type is skipped.
        if (row.type != financials::TransactionType::usage && row.type != financials::TransactionType::refund) {
            continue;
        }
        // When a router is in view, rows of any other router are dropped.
        if (router && row.routerId != router) {
            continue;
        }
        // A row whose local date is outside the seeded days is dropped rather than adding a new
        // day.
        const auto found = buckets.find(row.createdAt.toLocalTime().date());
        if (found == buckets.end()) {
            continue;
        }
        found->second.revenue += row.amount;
        found->second.cost += row.cost;
        found->second.cards += row.cardCount;
    }
    points.reserve(qsizetype(buckets.size()));
    for (const auto &[date, sums] : buckets) {
        // Raw amounts are summed first and rounded once per day, so rounding errors do not build
        // up across rows.
        points.append({date.startOfDay(), roundMoney(sums.revenue), roundMoney(sums.cost), sums.cards});
    }
    co_return points;
}

QCoro::Task<bool> ReportsRepository::showcaseActive() const {
    // Without showcase data or a callback, which is the non-guest case in buildReportsRepository,
    // the answer is false without awaiting anything.
    if (!m_showcase || !m_showcaseActive) {
        co_return false;
    }
    const bool active = co_await m_showcaseActive();
    co_return active;
}

QCoro::Task<CardActivityStats> ReportsRepository::cardActivity(QDateTime since) const {
    CardActivityStats stats;
    // The showcase path counts cards in memory and never touches the database or the router
    // filter.
    if (co_await showcaseActive()) {
        for (const cards::HotspotCard &card : m_showcase->cards()) {
            countAt(card.activatedAt, since, stats.activationsByHour, stats.activationsByWeekday);
            countAt(card.soldAt, since, stats.salesByHour, stats.salesByWeekday);
        }
        co_return stats;
    }
    std::shared_ptr<cards::CardsRepository> store = m_cards;
    // The router filter here comes from the cards store's view, while dailyProfit takes it from
    // the ledger's.
    const std::optional<QString> router = co_await store->viewRouterId();
    const qint64 sinceMs = since.toMSecsSinceEpoch();
    // The vault's tables live in the application database, the one the ledger store reads.
    const std::shared_ptr<db::Database> database = m_financials->database();
    // The two queries run one after the other; each fills its own pair of arrays.
    co_await fill(database, ActivityColumn::activatedAt, sinceMs, router, &stats.activationsByHour,
                  &stats.activationsByWeekday);
    co_await fill(database, ActivityColumn::soldAt, sinceMs, router, &stats.salesByHour,
                  &stats.salesByWeekday);
    co_return stats;
}

// ---- providers -------------------------------------------------------------------------------

std::shared_ptr<ReportsRepository> buildReportsRepository(state::Ref &ref) {
    // Watching these providers rebuilds the repository when the ledger, the cards store or the
    // guest state changes.
    std::shared_ptr<financials::FinancialsRepository> ledger = ref.watch(financials::financialsRepositoryProvider);
    std::shared_ptr<cards::CardsRepository> store = ref.watch(cards::cardsRepositoryProvider);
    const bool guest = ref.watch(cloud::isGuestProvider);
    std::shared_ptr<const showcase::ShowcaseData> data;
    ReportsRepository::ShowcaseActive active;
    // Only a guest gets showcase data and the activity callback; otherwise both stay empty and
    // showcaseActive answers false.
    if (guest) {
        data = ref.watch(showcase::showcaseDataProvider);
        // A QPointer, so the callback answers false instead of using a container that has since
        // been destroyed.
        QPointer<state::ProviderContainer> container(&ref.container());
        active = [container]() -> QCoro::Task<bool> {
            if (!container) {
                co_return false;
            }
            const bool on = co_await container->future(showcase::showcaseActiveProvider);
            co_return on;
        };
    }
    return std::make_shared<ReportsRepository>(std::move(ledger), std::move(store), std::move(data),
                                               std::move(active));
}

namespace {

// Watching the finance version makes any money change rebuild the series. The clock is read at
// build time, so the period ends on the day the build runs.
QCoro::Task<QList<DailyProfitPoint>> buildDailyProfit(state::Ref &ref, int days) {
    ref.watch(cards::financeVersionProvider);
    std::shared_ptr<ReportsRepository> reports = ref.watch(reportsRepositoryProvider);
    const QDateTime now = ref.watch(appClockProvider)->now();
    QList<DailyProfitPoint> points = co_await reports->dailyProfit(days, now);
    co_return points;
}

QCoro::Task<QList<financials::ResellerSales>> buildResellerSales(state::Ref &ref, int days) {
    ref.watch(cards::financeVersionProvider);
    const QDateTime now = ref.watch(appClockProvider)->now();
    std::shared_ptr<financials::FinancialsRepository> ledger = ref.watch(financials::financialsRepositoryProvider);
    const QList<financials::ResellerSales> top = co_await ledger->topResellers(ReportsRepository::startOf(now, days));
    QList<financials::ResellerSales> kept;
    for (const financials::ResellerSales &entry : top) {
        // Resellers with neither cards nor revenue in the period are left out.
        if (entry.cards != 0 || entry.revenue != 0) {
            kept.append(entry);
        }
    }
    co_return kept;
}

QCoro::Task<QList<financials::ProfileSales>> buildProfileSales(state::Ref &ref, int days) {
    ref.watch(cards::financeVersionProvider);
    const QDateTime now = ref.watch(appClockProvider)->now();
    std::shared_ptr<financials::FinancialsRepository> ledger = ref.watch(financials::financialsRepositoryProvider);
    // At most the top 8 profiles are asked for.
    QList<financials::ProfileSales> top = co_await ledger->topProfiles(ReportsRepository::startOf(now, days), 8);
    co_return top;
}

QCoro::Task<CardActivityStats> buildCardActivity(state::Ref &ref, int days) {
    // Watches the vault version as well, since activation and sale times change with the cards,
    // not only with money.
    ref.watch(cards::vaultVersionProvider);
    ref.watch(cards::financeVersionProvider);
    const QDateTime now = ref.watch(appClockProvider)->now();
    std::shared_ptr<ReportsRepository> reports = ref.watch(reportsRepositoryProvider);
    CardActivityStats stats = co_await reports->cardActivity(ReportsRepository::startOf(now, days));
    co_return stats;
}

// Providers are told apart by address: each day count keeps its own for the run.
template <typename T> struct Family {
    using Build = QCoro::Task<T> (*)(state::Ref &, int);
    // Prefix of each provider's label, which becomes e.g. "dailyProfit:30".
    const char *name;
    Build build;
    // Providers are only ever added here, never erased, so each reference handed out by of stays
    // valid for the run.
    std::map<int, std::unique_ptr<state::AsyncProvider<T>>> providers;

    // The first request for a day count creates its provider; later requests return that same
    // object. The builder pointer and the count are captured by value in the provider's build
    // function.
    const state::AsyncProvider<T> &of(int days) {
        auto found = providers.find(days);
        if (found == providers.end()) {
            Build b = build;
            auto provider = std::make_unique<state::AsyncProvider<T>>(
                QString::fromLatin1(name) + u':' + QString::number(days),
                [b, days](state::Ref &ref) { return b(ref, days); });
            found = providers.emplace(days, std::move(provider)).first;
        }
        return *found->second;
    }
    // Does nothing for a count never requested, or one the container does not hold. The provider
    // stays in the family, so the same count can be read again later.
    void drop(state::ProviderContainer &container, int days) {
        const auto found = providers.find(days);
        if (found != providers.end() && container.exists(*found->second)) {
            container.invalidate(*found->second);
        }
    }
};

// Function-local static: built on first call and shared by every later one.
Family<QList<DailyProfitPoint>> &dailyProfits() {
    static Family<QList<DailyProfitPoint>> family{"dailyProfit", buildDailyProfit, {}};
    return family;
}
Family<QList<financials::ResellerSales>> &resellerSales() {
    static Family<QList<financials::ResellerSales>> family{"resellerSales", buildResellerSales, {}};
    return family;
}
Family<QList<financials::ProfileSales>> &profileSales() {
    static Family<QList<financials::ProfileSales>> family{"profileSales", buildProfileSales, {}};
    return family;
}
Family<CardActivityStats> &cardActivities() {
    static Family<CardActivityStats> family{"cardActivity", buildCardActivity, {}};
    return family;
}

} // namespace

// The same days value always returns the same provider.
const state::AsyncProvider<QList<DailyProfitPoint>> &dailyProfitProvider(int days) {
    return dailyProfits().of(days);
}
const state::AsyncProvider<QList<financials::ResellerSales>> &resellerSalesProvider(int days) {
    return resellerSales().of(days);
}
const state::AsyncProvider<QList<financials::ProfileSales>> &profileSalesProvider(int days) {
    return profileSales().of(days);
}
const state::AsyncProvider<CardActivityStats> &cardActivityProvider(int days) {
    return cardActivities().of(days);
}

// Drops all four reports of one day count together.
void dropReports(state::ProviderContainer &container, int days) {
    dailyProfits().drop(container, days);
    resellerSales().drop(container, days);
    profileSales().drop(container, days);
    cardActivities().drop(container, days);
}

} // namespace tavix::reports
