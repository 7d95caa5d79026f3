#include "features/financials/financials_repository.h"

#include "core/routers/router_scope.h"
#include "core/utils/app_exception.h"
#include "core/utils/formatters.h"
#include "domain/cards/cards_repository.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::financials {

namespace {

// "INSERT INTO <table>(a, b) VALUES(?, ?)" with the values in `args`.
QString insertStatement(const QString &table, const ColumnValues &columns, db::SqlArgs &args) {
    QStringList names;
    QStringList marks;
    for (const auto &[name, value] : columns) {
        names.append(name);
        marks.append(u"?"_s);
        args.append(value);
    }
    return u"INSERT INTO "_s + table + u"("_s + names.join(u", "_s) + u") VALUES("_s + marks.join(u", "_s) +
           u")"_s;
}

qint64 ms(const QDateTime &time) { return time.toMSecsSinceEpoch(); }

const QString revenueTypes = u"type IN ('usage','refund')"_s;

} // namespace

FinancialsRepository::FinancialsRepository(std::shared_ptr<db::Database> database, GuestCheck guestCheck,
                                           PendingRouter viewRouter)
    : m_db(std::move(database))
    , m_guestCheck(std::move(guestCheck))
    , m_viewRouter(std::move(viewRouter)) {}

void ensureCommissionInRange(double percent) {
    if (!std::isfinite(percent) || percent < 0 || percent > 100) {
        throw ArgumentError(u"نسبة العمولة يجب أن تكون بين 0 و 100"_s);
    }
}

const QStringList &FinancialsRepository::updatableResellerColumns() {
    static const QStringList columns{u"name"_s, u"phone"_s, u"commission_pct"_s, u"active"_s};
    return columns;
}

void FinancialsRepository::ensureNotGuest(const QString &action) const {
    if (m_guestCheck) {
        m_guestCheck(action);
    }
}

QCoro::Task<std::optional<QString>> FinancialsRepository::viewRouterId() {
    if (!m_viewRouter) {
        co_return std::nullopt;
    }
    co_return co_await m_viewRouter();
}

// ---- writes ------------------------------------------------------------------------------------

QCoro::Task<> FinancialsRepository::insertTransaction(FinTransaction transaction, db::Executor txn) {
    ensureNotGuest(u"تسجيل معاملة"_s);
    if (!transaction.routerId) {
        std::optional<QString> router;
        if (transaction.batchId) {
            std::optional<db::Row> batch =
                co_await txn.queryFirst(u"SELECT router_id FROM batches WHERE id = ? LIMIT 1"_s, *transaction.batchId);
            if (batch) {
                router = batch->optText(u"router_id");
            }
        }
        const TransactionType type = transaction.type;
        if (!router && (type == TransactionType::sale || type == TransactionType::refund ||
                        type == TransactionType::usage)) {
            router = co_await routers::RouterScope::resolveActiveId(txn);
        }
        transaction.routerId = router;
    }
    db::SqlArgs args;
    const QString sql = insertStatement(u"transactions"_s, transaction.toRow(), args);
    co_await txn.execute(sql, args);
}

QCoro::Task<> FinancialsRepository::adjustBalance(QString resellerId, double amount, db::Executor txn) {
    ensureNotGuest(u"تعديل رصيد موزّع"_s);
    const double rounded = roundMoney(amount);
    co_await txn.execute(u"UPDATE resellers SET balance = ROUND(balance + ?, 2) WHERE id = ?"_s, rounded, resellerId);
}

QCoro::Task<> FinancialsRepository::insertReseller(Reseller reseller, db::Executor txn) {
    ensureNotGuest(u"إضافة موزّع"_s);
    db::SqlArgs args;
    const QString sql = insertStatement(u"resellers"_s, reseller.toRow(), args);
    co_await txn.execute(sql, args);
}

QCoro::Task<> FinancialsRepository::updateReseller(QString resellerId, QVariantMap values) {
    ensureNotGuest(u"تعديل موزّع"_s);
    QStringList assignments;
    db::SqlArgs args;
    // Only the known columns are ever named in the statement.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!updatableResellerColumns().contains(it.key())) {
            throw ArgumentError(u"لا يمكن تعديل الحقل «"_s + it.key() + u"» للموزّع"_s);
        }
        if (it.key() == u"commission_pct"_s) {
            bool number = false;
            const double percent = it.value().toDouble(&number);
            ensureCommissionInRange(number ? percent : qQNaN());
        }
        assignments.append(it.key() + u" = ?"_s);
        args.append(it.value());
    }
    if (assignments.isEmpty()) {
        co_return;
    }
    args.append(resellerId);
    co_await m_db->execute(u"UPDATE resellers SET "_s + assignments.join(u", "_s) + u" WHERE id = ?"_s, args);
}

// ---- reads -------------------------------------------------------------------------------------

QCoro::Task<std::optional<Reseller>> FinancialsRepository::getReseller(QString resellerId, db::Executor executor) {
    std::optional<db::Row> row =
        co_await executor.queryFirst(u"SELECT * FROM resellers WHERE id = ? LIMIT 1"_s, resellerId);
    if (!row) {
        co_return std::nullopt;
    }
    co_return Reseller::fromRow(cards::rowToMap(*row));
}

QCoro::Task<QList<Reseller>> FinancialsRepository::listResellers() {
    const db::Rows rows = co_await m_db->query(u"SELECT * FROM resellers ORDER BY name ASC, id ASC"_s);
    QList<Reseller> result;
    result.reserve(qsizetype(rows.size()));
    for (const db::Row &row : rows) {
        result.append(Reseller::fromRow(cards::rowToMap(row)));
    }
    co_return result;
}

QCoro::Task<FinancialSummary> FinancialsRepository::summary(std::optional<QDateTime> from, std::optional<QDateTime> to) {
    const std::optional<QString> router = co_await viewRouterId();
    QString sql = u"SELECT type, COALESCE(SUM(amount), 0) AS amount, COALESCE(SUM(cost), 0) AS cost, "
                  u"COALESCE(SUM(card_count), 0) AS cards, COUNT(*) AS n FROM transactions WHERE "_s +
                  revenueTypes;
    db::SqlArgs args;
    if (from) {
        sql += u" AND created_at >= ?"_s;
        args.append(ms(*from));
    }
    if (to) {
        sql += u" AND created_at < ?"_s;
        args.append(ms(*to));
    }
    if (router) {
        sql += u" AND router_id = ?"_s;
        args.append(*router);
    }
    sql += u" GROUP BY type"_s;
    const db::Rows rows = co_await m_db->query(sql, args);
    double amount = 0;
    double cost = 0;
    FinancialSummary result;
    for (const db::Row &row : rows) {
        amount += row.real(u"amount");
        cost += row.real(u"cost");
        result.cards += row.integer(u"cards");
        if (row.text(u"type") == u"usage"_s) {
            result.count = row.integer(u"n");
        }
    }
    result.revenue = roundMoney(amount);
    result.cost = roundMoney(cost);
    co_return result;
}

QCoro::Task<QList<DailyPoint>> FinancialsRepository::dailyRevenue(QDateTime now) {
    const std::optional<QString> router = co_await viewRouterId();
    constexpr int days = 30;
    // Local midnights worked out here, so that a day of a clock change keeps its own length.
    const QDate today = now.toLocalTime().date();
    QList<QDateTime> starts;
    for (int i = days - 1; i >= -1; --i) {
        starts.append(today.addDays(-i).startOfDay());
    }
    QStringList values;
    db::SqlArgs args;
    for (int i = 0; i < days; ++i) {
        values.append(u"(?, ?, ?)"_s);
        args << i << ms(starts.at(i)) << ms(starts.at(i + 1));
    }
    QString sql = u"WITH days(i, start, stop) AS (VALUES "_s + values.join(u", "_s) +
                  u") SELECT d.i AS i, COALESCE(SUM(t.amount), 0) AS amount, COALESCE(SUM(t.card_count), 0) AS cards "
                  u"FROM days d LEFT JOIN transactions t ON t.type IN ('usage','refund') "
                  u"AND t.created_at >= d.start AND t.created_at < d.stop"_s;
    if (router) {
        sql += u" AND t.router_id = ?"_s;
        args.append(*router);
    }
    sql += u" GROUP BY d.i ORDER BY d.i"_s;
    const db::Rows rows = co_await m_db->query(sql, args);
    QList<DailyPoint> points;
    points.reserve(days);
    for (int i = 0; i < days; ++i) {
        points.append(DailyPoint{starts.at(i), 0, 0});
    }
    for (const db::Row &row : rows) {
        const qint64 i = row.integer(u"i");
        if (i >= 0 && i < days) {
            points[i].amount = row.real(u"amount");
            points[i].cards = row.integer(u"cards");
        }
    }
    co_return points;
}

QCoro::Task<QList<ResellerSales>> FinancialsRepository::topResellers(QDateTime since) {
    const std::optional<QString> router = co_await viewRouterId();
    QString sql = u"SELECT r.*, COALESCE(SUM(t.card_count), 0) AS cards, COALESCE(SUM(t.amount), 0) AS rev, "
                  u"COUNT(t.id) AS n FROM resellers r LEFT JOIN transactions t ON t.reseller_id = r.id "
                  u"AND t.type IN ('usage','refund') AND t.created_at >= ?"_s;
    db::SqlArgs args{ms(since)};
    if (router) {
        sql += u" AND t.router_id = ?"_s;
        args.append(*router);
    }
    sql += u" GROUP BY r.id ORDER BY cards DESC, rev DESC, r.name ASC LIMIT ?"_s;
    args.append(10);
    const db::Rows rows = co_await m_db->query(sql, args);
    QList<ResellerSales> result;
    for (const db::Row &row : rows) {
        ResellerSales sales;
        sales.reseller = Reseller::fromRow(cards::rowToMap(row));
        sales.cards = row.integer(u"cards");
        sales.revenue = roundMoney(row.real(u"rev"));
        sales.count = row.integer(u"n");
        result.append(sales);
    }
    co_return result;
}

QCoro::Task<QList<ProfileSales>> FinancialsRepository::topProfiles(QDateTime since, int limit) {
    const std::optional<QString> router = co_await viewRouterId();
    QString sql = u"SELECT profile, SUM(card_count) AS cards, SUM(amount) AS rev FROM transactions WHERE "_s +
                  revenueTypes + u" AND created_at >= ?"_s;
    db::SqlArgs args{ms(since)};
    if (router) {
        sql += u" AND router_id = ?"_s;
        args.append(*router);
    }
    sql += u" GROUP BY profile ORDER BY cards DESC, profile ASC LIMIT ?"_s;
    args.append(limit);
    const db::Rows rows = co_await m_db->query(sql, args);
    QList<ProfileSales> result;
    for (const db::Row &row : rows) {
        result.append(ProfileSales{row.text(u"profile"), row.integer(u"cards"), roundMoney(row.real(u"rev"))});
    }
    co_return result;
}

QCoro::Task<QList<FinTransaction>> FinancialsRepository::listTransactions(std::optional<QDateTime> from,
                                                                          std::optional<QDateTime> to,
                                                                          std::optional<int> limit) {
    const std::optional<QString> router = co_await viewRouterId();
    QStringList conditions;
    db::SqlArgs args;
    if (router) {
        conditions.append(u"(router_id = ? OR router_id IS NULL)"_s);
        args.append(*router);
    }
    if (from) {
        conditions.append(u"created_at >= ?"_s);
        args.append(ms(*from));
    }
    if (to) {
        conditions.append(u"created_at < ?"_s);
        args.append(ms(*to));
    }
    QString sql = u"SELECT * FROM transactions"_s;
    if (!conditions.isEmpty()) {
        sql += u" WHERE "_s + conditions.join(u" AND "_s);
    }
    sql += u" ORDER BY created_at DESC, id DESC"_s;
    if (limit) {
        sql += u" LIMIT ?"_s;
        args.append(*limit);
    }
    const db::Rows rows = co_await m_db->query(sql, args);
    QList<FinTransaction> result;
    result.reserve(qsizetype(rows.size()));
    for (const db::Row &row : rows) {
        result.append(FinTransaction::fromRow(cards::rowToMap(row)));
    }
    co_return result;
}

} // namespace tavix::financials
