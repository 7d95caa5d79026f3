/*
 * Keeps card batches, cards and the queue of router removals in the local database, and answers
 * the vault's queries about them. Reads are scoped either to the view router or to the active
 * router. An absent view scope means no filter. Both routers are resolved once, through shared
 * tasks built in the constructor. Writes call the guest check first, then run in a transaction
 * they open or on an executor the caller passes. Status changes go through transition, which only
 * moves cards whose current status may reach the target. Cancelling also queues the cards'
 * usernames for removal from their router. Long id or name lists are de-duplicated and split into
 * chunks of at most chunkSize placeholders per statement.
 */
#include "domain/cards/cards_repository.h"

#include "core/ids/sequences.h"
#include "core/routers/router_scope.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace tavix::cards {

namespace rv = record_values;

namespace {

// A demonstration batch was never written to a router: its names, however they collide with a
// real router user's, are never queued for removal.
bool isDemoBatch(const db::Row &batch) {
    return batch.integer(u"is_demo") == 1;
}

// The first column of every row, as a set of user names.
QCoro::Task<QSet<QString>> usernameSet(std::shared_ptr<db::Database> db, QString sql) {
    // db and sql are taken by value so they live in the coroutine frame; allUsernames and
    // allPendingRemovalNames return this task directly, after their own arguments are gone.
    QSet<QString> names;
    const db::Rows fetched = co_await db->query(sql);
    for (const db::Row &row : fetched) {
        names.insert(row.text(u"username"));
    }
    co_return names;
}

// fromRow reads each value by column name through rowToMap, so the order here only decides the
// SELECT order, not how values are matched.
const QString batchColumnsList = u"id, router_id, created_at, card_count, profile, data_quota, time_limit, expiry, "
                                 u"unit_price, unit_cost, template_id, settings_json, print_status, print_count, "
                                 u"last_printed_at, router_synced, note, limit_bytes_total, limit_uptime, "
                                 u"time_mode, validity_seconds, is_demo, origin, commands_exported_at"_s;

QString selectBatches() { return u"SELECT "_s + batchColumnsList + u" FROM batches"_s; }

QList<CardBatch> toBatches(const db::Rows &rows) {
    QList<CardBatch> result;
    result.reserve(qsizetype(rows.size()));
    for (const db::Row &row : rows) {
        result.append(CardBatch::fromRow(rowToMap(row)));
    }
    return result;
}

QList<HotspotCard> toCards(const db::Rows &rows) {
    QList<HotspotCard> result;
    result.reserve(qsizetype(rows.size()));
    for (const db::Row &row : rows) {
        result.append(HotspotCard::fromRow(rowToMap(row)));
    }
    return result;
}

// Keeps the first occurrence and the original order: ["a", "b", "a"] gives ["a", "b"], so the
// placeholders built from the result match its arguments one to one.
QStringList distinct(const QStringList &values) {
    QStringList result;
    QSet<QString> seen;
    for (const QString &v : values) {
        if (!seen.contains(v)) {
            seen.insert(v);
            result.append(v);
        }
    }
    return result;
}

db::SqlArgs toArgs(const QStringList &values) {
    db::SqlArgs args;
    args.reserve(values.size());
    for (const QString &v : values) {
        args.append(v);
    }
    return args;
}

// Wall-clock time in milliseconds since the epoch; only the removal queue stamps its rows with it
// instead of a time the caller passes.
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Statement arguments built outside the awaiting expression (GCC 12 miscompiles braced lists
// there).
template <typename... Values> db::SqlArgs sqlArgs(const Values &...values) {
    db::SqlArgs list;
    (list.append(QVariant::fromValue(values)), ...);
    return list;
}

// Values are summed per mapped status, so two stored strings that card_status::fromValue maps to
// the same status end up in one count.
std::map<CardStatus, qint64> statusCounts(const db::Rows &rows) {
    std::map<CardStatus, qint64> counts;
    for (const db::Row &row : rows) {
        counts[card_status::fromValue(row.text(u"status"))] += row.integer(u"n");
    }
    return counts;
}

} // namespace

// The message embeds the owning router's name between guillemets, followed by the instruction to
// activate that router and retry.
WrongRouterException::WrongRouterException(const QString &routerName)
    : AppException(u"مزامنة هذه الدفعة"_s + u" تخص الراوتر «"_s + routerName +
                   u"» وليس الراوتر النشط — فعّله من مبدّل الراوترات ثم أعد المحاولة"_s) {}

namespace updatable {
// The only batch columns updateBatch may set; assignments throws for any other key before a
// statement runs.
const QStringList &batchColumns() {
    static const QStringList columns{u"router_synced"_s, u"note"_s,         u"settings_json"_s,
                                     u"template_id"_s,   u"limit_uptime"_s, u"time_limit"_s,
                                     u"commands_exported_at"_s};
    return columns;
}
// The only card columns updateCard may set; updated_at and edited_at are absent because updateCard
// always writes them itself.
const QStringList &cardColumns() {
    static const QStringList columns{u"password"_s, u"profile"_s,     u"data_quota"_s,   u"time_limit"_s,
                                     u"expiry"_s,   u"price"_s,       u"status"_s,       u"reseller_id"_s,
                                     u"transaction_id"_s, u"sold_at"_s, u"activated_at"_s, u"sold_price"_s,
                                     u"router_removal_pending"_s, u"router_deleted_at"_s};
    return columns;
}
} // namespace updatable

// Keys each value by its column name, for the fromRow builders. If a column name repeats, the
// later value replaces the earlier one.
QVariantMap rowToMap(const db::Row &row) {
    QVariantMap map;
    const QStringList columns = row.columns();
    for (int i = 0; i < columns.size(); ++i) {
        map.insert(columns.at(i), row.at(i));
    }
    return map;
}

CardsRepository::CardsRepository(std::shared_ptr<db::Database> database, GuestCheck guestCheck,
                                 PendingRouter activeRouter, PendingRouter viewRouter)
    : m_db(std::move(database))
    , m_guestCheck(std::move(guestCheck))
    , m_activeRouterSource(std::move(activeRouter)) {
    // Local copies for the lambda, so the shared task holds its own database handle and source and
    // does not depend on this object.
    std::shared_ptr<db::Database> dbHandle = m_db;
    PendingRouter source = m_activeRouterSource;
    // Resolved at its first use and shared by every operation started meanwhile.
    m_activeRouter = std::make_shared<SharedTask<QString>>([dbHandle, source]() -> QCoro::Task<QString> {
        // A given source that yields an id wins. With no source, or when it yields nothing, the id
        // is read from the database through RouterScope.
        if (source) {
            std::optional<QString> id = co_await source();
            if (id) {
                co_return *id;
            }
        }
        const db::Executor executor(dbHandle);
        co_return co_await routers::RouterScope::resolveActiveId(executor);
    });
    // The view router has no database fallback: with no source, or when the source yields nullopt,
    // the view reads stay unscoped and cover every router.
    m_viewRouter = std::make_shared<SharedTask<std::optional<QString>>>(
        [viewRouter]() -> QCoro::Task<std::optional<QString>> {
            if (!viewRouter) {
                co_return std::nullopt;
            }
            co_return co_await viewRouter();
        });
}

// Without an installed check, nothing is enforced. Writers call this before any statement, so a
// refusal from the check stops them before the database changes.
void CardsRepository::ensureNotGuest(const QString &action) const {
    if (m_guestCheck) {
        m_guestCheck(action);
    }
}

// n distinct values give ceil(n / chunkSize) chunks, the last one holding the rest. An empty list
// gives no chunks, so loops over the result run no query at all.
QList<QStringList> CardsRepository::chunked(const QStringList &values) {
    const QStringList unique = distinct(values);
    QList<QStringList> chunks;
    for (qsizetype i = 0; i < unique.size(); i += chunkSize) {
        chunks.append(unique.mid(i, chunkSize));
    }
    return chunks;
}

// marks(3) gives "?,?,?"; marks(0) gives an empty string, so callers check for empty lists before
// building an IN clause.
QString CardsRepository::marks(qsizetype count) {
    QStringList m;
    m.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        m.append(u"?"_s);
    }
    return m.join(u',');
}

QCoro::Task<QString> CardsRepository::activeRouterId(std::optional<db::Executor> txn) {
    // Inside a transaction, before anything is cached and without a given router, resolve through
    // the transaction itself (the database would wait for the transaction to end).
    if (txn && txn->isTransaction() && !m_activeRouterSource && !m_activeRouter->isDone()) {
        // This path reads the id on every call and does not fill the shared task; later callers
        // outside the transaction still resolve it the ordinary way.
        co_return co_await routers::RouterScope::resolveActiveId(*txn);
    }
    // Once resolved, the shared task returns the same id to every later caller, whether or not it
    // runs in a transaction.
    co_return co_await m_activeRouter->get();
}

QCoro::Task<std::optional<QString>> CardsRepository::viewRouterId() { co_return co_await m_viewRouter->get(); }

// ---- reads -------------------------------------------------------------------------------------

QCoro::Task<QList<CardBatch>> CardsRepository::listBatches(bool activeRouterOnly, std::optional<int> limit) {
    // With activeRouterOnly the filter is always the active router's id. Otherwise it is the view
    // scope; when the scope is absent, batches of every router are listed.
    QString sql = selectBatches();
    db::SqlArgs args;
    std::optional<QString> router;
    if (activeRouterOnly) {
        router = co_await activeRouterId();
    } else {
        router = co_await viewRouterId();
    }
    if (router) {
        sql += u" WHERE batches.router_id = ?"_s;
        args.append(*router);
    }
    // id DESC breaks ties between batches with the same created_at, so the order and the LIMIT cut
    // stay stable between loads.
    sql += u" ORDER BY created_at DESC, id DESC"_s;
    if (limit) {
        sql += u" LIMIT ?"_s;
        args.append(*limit);
    }
    const db::Rows fetched = co_await m_db->query(sql, args);
    co_return toBatches(fetched);
}

QCoro::Task<std::optional<CardBatch>> CardsRepository::getBatch(QString id) {
    std::optional<db::Row> row = co_await m_db->queryFirst(selectBatches() + u" WHERE id = ? LIMIT 1"_s, sqlArgs(id));
    if (!row) {
        co_return std::nullopt;
    }
    co_return CardBatch::fromRow(rowToMap(*row));
}

// Ids that match no batch are simply absent from the result; repeated ids are queried once,
// because chunked de-duplicates them.
QCoro::Task<QHash<QString, CardBatch>> CardsRepository::batchesByIds(QStringList ids) {
    QHash<QString, CardBatch> result;
    for (const QStringList &chunk : chunked(ids)) {
        const db::Rows rows =
            co_await m_db->query(selectBatches() + u" WHERE id IN ("_s + marks(chunk.size()) + u")"_s, toArgs(chunk));
        for (const CardBatch &b : toBatches(rows)) {
            result.insert(b.id, b);
        }
    }
    co_return result;
}

QCoro::Task<QList<HotspotCard>> CardsRepository::cardsOfBatch(QString batchId) {
    // Cards are returned in ascending serial order within the batch.
    const db::Rows fetched = co_await m_db->query(u"SELECT * FROM cards WHERE batch_id = ? ORDER BY serial ASC"_s, sqlArgs(batchId));
    co_return toCards(fetched);
}

QCoro::Task<QHash<QString, HotspotCard>> CardsRepository::findByUsernames(QStringList names) {
    // Empty names are dropped first. If two cards share a username, the hash keeps only one of
    // them, since each insert replaces the previous entry.
    names.removeAll(QString());
    QHash<QString, HotspotCard> result;
    for (const QStringList &chunk : chunked(names)) {
        const db::Rows rows = co_await m_db->query(
            u"SELECT * FROM cards WHERE username IN ("_s + marks(chunk.size()) + u")"_s, toArgs(chunk));
        for (const HotspotCard &c : toCards(rows)) {
            result.insert(c.username, c);
        }
    }
    co_return result;
}

QCoro::Task<QHash<QString, QString>> CardsRepository::resellerNames() {
    QHash<QString, QString> result;
    const db::Rows fetched = co_await m_db->query(u"SELECT id, name FROM resellers"_s);
    for (const db::Row &row : fetched) {
        result.insert(row.text(u"id"), row.text(u"name"));
    }
    co_return result;
}

QCoro::Task<qint64> CardsRepository::countBatches() {
    const std::optional<QString> router = co_await viewRouterId();
    QVariant n;
    if (router) {
        n = co_await m_db->queryValue(u"SELECT COUNT(*) FROM batches WHERE batches.router_id = ?"_s, sqlArgs(*router));
    } else {
        n = co_await m_db->queryValue(u"SELECT COUNT(*) FROM batches"_s);
    }
    // A null result is read as 0.
    co_return n.isNull() ? 0 : n.toLongLong();
}

QCoro::Task<QHash<QString, BatchStatusSummary>> CardsRepository::allBatchSummaries() {
    const std::optional<QString> router = co_await viewRouterId();
    db::Rows rows;
    if (router) {
        // The join with batches limits the counts to cards whose batch belongs to the view router;
        // the unscoped query below counts straight from cards.
        rows = co_await m_db->query(u"SELECT c.batch_id AS batch_id, c.status AS status, COUNT(*) AS n FROM cards c "
                                    u"JOIN batches b ON b.id = c.batch_id WHERE b.router_id = ? "
                                    u"GROUP BY c.batch_id, c.status"_s,
                                    sqlArgs(*router));
    } else {
        rows = co_await m_db->query(u"SELECT batch_id, status, COUNT(*) AS n FROM cards GROUP BY batch_id, status"_s);
    }
    QHash<QString, BatchStatusSummary> result;
    for (const db::Row &row : rows) {
        // operator[] creates a batch's summary the first time one of its rows appears, so a batch
        // with no cards gets no entry.
        result[row.text(u"batch_id")].add(card_status::fromValue(row.text(u"status")), row.integer(u"n"));
    }
    co_return result;
}

QCoro::Task<std::map<CardStatus, qint64>> CardsRepository::globalStatusCounts() {
    // The same count with no date bound.
    co_return co_await statusCountsBefore(std::nullopt);
}

QCoro::Task<std::map<CardStatus, qint64>> CardsRepository::statusCountsBefore(std::optional<QDateTime> before) {
    const std::optional<QString> router = co_await viewRouterId();
    // The inner join drops cards whose batch row is missing, in both the scoped and the unscoped
    // form.
    QString sql = u"SELECT c.status AS status, COUNT(*) AS n FROM cards c JOIN batches b ON b.id = c.batch_id"_s;
    QStringList conditions;
    db::SqlArgs args;
    if (router) {
        conditions.append(u"b.router_id = ?"_s);
        args.append(*router);
    }
    if (before) {
        conditions.append(u"c.created_at < ?"_s);
        // Strictly earlier: a card created exactly at `before` is not counted; both sides are
        // milliseconds as produced by rv::toMs.
        args.append(rv::toMs(*before));
    }
    if (!conditions.isEmpty()) {
        sql += u" WHERE "_s + conditions.join(u" AND "_s);
    }
    sql += u" GROUP BY c.status"_s;
    const db::Rows fetched = co_await m_db->query(sql, args);
    co_return statusCounts(fetched);
}

// With no router scope, no statuses and no date, every card id is returned; an empty status list
// adds no status condition.
QCoro::Task<QStringList> CardsRepository::cardIdsWhere(std::optional<QDateTime> before, QList<CardStatus> statuses) {
    const std::optional<QString> router = co_await viewRouterId();
    QString sql = u"SELECT c.id FROM cards c JOIN batches b ON b.id = c.batch_id"_s;
    QStringList conditions;
    db::SqlArgs args;
    if (router) {
        conditions.append(u"b.router_id = ?"_s);
        args.append(*router);
    }
    QStringList values;
    for (CardStatus s : statuses) {
        values.append(card_status::value(s));
    }
    values = distinct(values);
    if (!values.isEmpty()) {
        conditions.append(u"c.status IN ("_s + marks(values.size()) + u")"_s);
        // Arguments are appended in the same order as their conditions (router, statuses, date),
        // so the placeholders line up with the values.
        args.append(toArgs(values));
    }
    if (before) {
        conditions.append(u"c.created_at < ?"_s);
        args.append(rv::toMs(*before));
    }
    if (!conditions.isEmpty()) {
        sql += u" WHERE "_s + conditions.join(u" AND "_s);
    }
    QStringList ids;
    const db::Rows fetched = co_await m_db->query(sql, args);
    for (const db::Row &row : fetched) {
        ids.append(row.text(u"id"));
    }
    co_return ids;
}

// Runs on the given executor, so it sees rows the caller's transaction has not yet committed.
// Results follow chunk order, not the order of ids, and unknown ids are absent.
QCoro::Task<QList<HotspotCard>> CardsRepository::cardsByIds(QStringList ids, db::Executor txn) {
    QList<HotspotCard> result;
    for (const QStringList &chunk : chunked(ids)) {
        result.append(toCards(
            co_await txn.query(u"SELECT * FROM cards WHERE id IN ("_s + marks(chunk.size()) + u")"_s, toArgs(chunk))));
    }
    co_return result;
}

QCoro::Task<QList<HotspotCard>> CardsRepository::pickAvailable(QString batchId, int n, db::Executor txn) {
    // Only Generated or Printed cards are picked, lowest serials first, at most n; fewer come back
    // when the batch has fewer available.
    const db::Rows fetched = co_await txn.query(
        u"SELECT * FROM cards WHERE batch_id = ? AND status IN (?, ?) ORDER BY serial ASC LIMIT ?"_s,
        sqlArgs(batchId, card_status::value(CardStatus::Generated), card_status::value(CardStatus::Printed), n));
    co_return toCards(fetched);
}

QCoro::Task<QSet<QString>> CardsRepository::allUsernames() {
    // Returns the helper's task unawaited; the helper holds its own copies of the handle and the
    // query.
    return usernameSet(m_db, u"SELECT username FROM cards"_s);
}

QCoro::Task<QSet<QString>> CardsRepository::liveUsernamesOfSyncedBatches(bool demo, QList<CardStatus> statuses) {
    QSet<QString> names;
    QStringList values;
    for (CardStatus s : statuses) {
        values.append(card_status::value(s));
    }
    values = distinct(values);
    // An empty status list yields no names, unlike cardIdsWhere, where it matches every status.
    if (values.isEmpty()) {
        co_return names;
    }
    const QString router = co_await activeRouterId();
    // Argument order follows the placeholders: the is_demo flag, the active router, then the
    // statuses.
    db::SqlArgs args{demo ? 1 : 0, router};
    args.append(toArgs(values));
    const db::Rows rows = co_await m_db->query(
        u"SELECT c.username FROM cards c JOIN batches b ON b.id = c.batch_id WHERE b.router_synced = 1 AND "
        u"b.is_demo = ? AND b.router_id = ? AND c.status IN ("_s +
            marks(values.size()) + u")"_s,
        args);
    for (const db::Row &row : rows) {
        names.insert(row.text(u"username"));
    }
    co_return names;
}

QCoro::Task<DemoDataCounts> CardsRepository::demoDataCounts() {
    const QString router = co_await activeRouterId();
    // COALESCE turns the sum into 0 when no demo batch matches. Both counts also stay 0 if no row
    // comes back.
    std::optional<db::Row> row = co_await m_db->queryFirst(
        u"SELECT COUNT(*) AS b, COALESCE(SUM(card_count), 0) AS c FROM batches WHERE is_demo = 1 AND router_id = ?"_s,
        sqlArgs(router));
    DemoDataCounts counts;
    if (row) {
        counts.batches = row->optInteger(u"b").value_or(0);
        counts.cards = row->optInteger(u"c").value_or(0);
    }
    co_return counts;
}

QCoro::Task<QList<CardBatch>> CardsRepository::listCleanupCandidates() {
    const QString router = co_await activeRouterId();
    // The active router's batches that are demonstration batches or were never synced to the
    // router, newest first.
    const db::Rows fetched = co_await m_db->query(
        selectBatches() +
            u" WHERE (is_demo = 1 OR router_synced = 0) AND router_id = ? ORDER BY created_at DESC, id DESC"_s,
        sqlArgs(router));
    co_return toBatches(fetched);
}

QCoro::Task<bool> CardsRepository::isImageReferenced(QString key) {
    // An empty key counts as unreferenced; its quoted form "" would otherwise match any empty JSON
    // string.
    if (key.isEmpty()) {
        co_return false;
    }
    // The key as a JSON string, quotes included, so a longer value containing it does not count.
    const QString quoted = QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{key}).toJson(QJsonDocument::Compact))
                               .mid(1)
                               .chopped(1);
    std::optional<db::Row> row =
        co_await m_db->queryFirst(u"SELECT 1 FROM batches WHERE instr(settings_json, ?) > 0 LIMIT 1"_s, sqlArgs(quoted));
    co_return row.has_value();
}

QCoro::Task<QString> CardsRepository::routerName(QString routerId) {
    const db::Executor executor(m_db);
    const std::optional<QString> name = co_await routers::RouterScope::nameOf(executor, routerId);
    // A router id with no row left gets a fixed placeholder name, so the message still reads.
    co_return name.value_or(u"راوتر محذوف"_s);
}

QCoro::Task<> CardsRepository::ensureActiveRouterBatch(CardBatch batch) {
    // A batch with no router never fails this check. Otherwise it throws WrongRouterException,
    // naming the owning router, when that router is not the active one.
    if (!batch.routerId) {
        co_return;
    }
    const QString active = co_await activeRouterId();
    if (*batch.routerId != active) {
        const QString name = co_await routerName(*batch.routerId);
        throw WrongRouterException(name);
    }
}

// ---- writes ------------------------------------------------------------------------------------

QCoro::Task<> CardsRepository::insertBatchWithCards(CardBatch batch, QList<HotspotCard> cards, db::Executor txn) {
    ensureNotGuest(u"حفظ دفعة"_s);
    if (!batch.routerId) {
        // The caller's executor is passed on, so inside its transaction the id can be read through
        // that transaction instead of waiting for it to end.
        batch.routerId = co_await activeRouterId(txn);
    }
    // Columns and values come from the same toRow result in the same pass, so each value sits
    // under its column.
    const RowValues batchRow = batch.toRow();
    QStringList columns;
    db::SqlArgs args;
    for (const auto &[column, value] : batchRow) {
        columns.append(column);
        args.append(value);
    }
    co_await txn.execute(u"INSERT INTO batches("_s + columns.join(u", "_s) + u") VALUES("_s +
                             marks(columns.size()) + u")"_s,
                         args);
    if (!cards.isEmpty()) {
        QStringList cardColumns;
        // Columns come from the first card. Every card's toRow must yield the same columns in the
        // same order, because its values are bound by position.
        for (const auto &entry : cards.first().toRow()) {
            cardColumns.append(entry.first);
        }
        std::vector<db::SqlArgs> argSets;
        argSets.reserve(size_t(cards.size()));
        std::vector<qint64> serials;
        serials.reserve(size_t(cards.size()));
        for (const HotspotCard &card : cards) {
            db::SqlArgs cardArgs;
            for (const auto &entry : card.toRow()) {
                cardArgs.append(entry.second);
            }
            argSets.push_back(std::move(cardArgs));
            serials.push_back(card.serial);
        }
        co_await txn.executeMany(u"INSERT INTO cards("_s + cardColumns.join(u", "_s) + u") VALUES("_s +
                                     marks(cardColumns.size()) + u")"_s,
                                 std::move(argSets));
        // Runs on the same executor, even for a batch with no cards, so the sequence record
        // belongs to the caller's transaction.
        co_await ids::Sequences::recordBatch(txn, batch.id, std::move(serials));
    } else {
        co_await ids::Sequences::recordBatch(txn, batch.id, std::vector<qint64>());
    }
}

namespace {
// "col = ?, col2 = ?" for the given columns, refusing any name outside `allowed`.
QString assignments(const QVariantMap &values, const QStringList &allowed, db::SqlArgs &args) {
    // QVariantMap iterates keys in sorted order and the values are appended in that same order:
    // {"note": x, "router_synced": 1} gives "note = ?, router_synced = ?" with args [x, 1]. An
    // unknown key throws before anything is appended to the statement.
    QStringList parts;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!allowed.contains(it.key())) {
            throw AppException(u"لا يمكن تعديل الحقل «"_s + it.key() + u"»"_s);
        }
        parts.append(it.key() + u" = ?"_s);
        args.append(it.value());
    }
    return parts.join(u", "_s);
}
} // namespace

QCoro::Task<> CardsRepository::updateBatch(QString id, QVariantMap values) {
    ensureNotGuest(u"تعديل دفعة"_s);
    // An empty map returns without a query, though only after the guest check.
    if (values.isEmpty()) {
        co_return;
    }
    db::SqlArgs args;
    const QString set = assignments(values, updatable::batchColumns(), args);
    // The id goes last, to match the WHERE placeholder that follows the SET placeholders.
    args.append(id);
    co_await m_db->execute(u"UPDATE batches SET "_s + set + u" WHERE id = ?"_s, args);
}

QCoro::Task<> CardsRepository::setBatchTime(QString id, QString limitUptime, QString timeLabel) {
    ensureNotGuest(u"تعديل دفعة"_s);
    // The batch and its cards change in one transaction: the batch gets both the uptime and the
    // label, and each card gets the label.
    auto work = [id, limitUptime, timeLabel](db::Transaction txn) -> QCoro::Task<> {
        co_await txn.execute(u"UPDATE batches SET limit_uptime = ?, time_limit = ? WHERE id = ?"_s,
                             sqlArgs(limitUptime, timeLabel, id));
        co_await txn.execute(u"UPDATE cards SET time_limit = ? WHERE batch_id = ?"_s, sqlArgs(timeLabel, id));
    };
    co_await m_db->transaction(std::move(work));
}

QCoro::Task<qint64> CardsRepository::updateCard(QString id, QVariantMap values, QDateTime at) {
    ensureNotGuest(u"تعديل كارت"_s);
    db::SqlArgs args;
    // Even an empty map runs the update, and touches updated_at and edited_at. The change count is
    // 0 when no card has the id.
    QString set = assignments(values, updatable::cardColumns(), args);
    if (!set.isEmpty()) {
        set += u", "_s;
    }
    set += u"updated_at = ?, edited_at = ?"_s;
    args.append(rv::toMs(at));
    args.append(rv::toMs(at));
    args.append(id);
    const db::ExecResult result = co_await m_db->execute(u"UPDATE cards SET "_s + set + u" WHERE id = ?"_s, args);
    co_return result.changes;
}

// Matches by username across chunks. The total counts every row changed, which can exceed the
// number of names when cards share a username.
QCoro::Task<qint64> CardsRepository::updateCardsProfile(QStringList names, QString profile, QDateTime at) {
    ensureNotGuest(u"تغيير بروفايل كروت"_s);
    qint64 changed = 0;
    for (const QStringList &chunk : chunked(names)) {
        db::SqlArgs args{profile, rv::toMs(at)};
        args.append(toArgs(chunk));
        const db::ExecResult r = co_await m_db->execute(
            u"UPDATE cards SET profile = ?, updated_at = ? WHERE username IN ("_s + marks(chunk.size()) + u")"_s, args);
        changed += r.changes;
    }
    co_return changed;
}

QCoro::Task<> CardsRepository::markBatchPrinted(QString batchId, QDateTime at, bool reprint) {
    ensureNotGuest(u"تسجيل طباعة دفعة"_s);
    const qint64 ms = rv::toMs(at);
    // A reprint records Reprinted instead of Printed; print_count rises by one on every call
    // either way.
    const QString status = batch_print_status::value(reprint ? BatchPrintStatus::Reprinted : BatchPrintStatus::Printed);
    auto work = [batchId, ms, status](db::Transaction txn) -> QCoro::Task<> {
        co_await txn.execute(u"UPDATE batches SET print_status = ?, print_count = print_count + 1, "
                             u"last_printed_at = ? WHERE id = ?"_s,
                             sqlArgs(status, ms, batchId));
        // Only Generated cards become Printed; cards already further along keep their status.
        co_await txn.execute(u"UPDATE cards SET status = ?, updated_at = ? WHERE batch_id = ? AND status = ?"_s,
                             sqlArgs(card_status::value(CardStatus::Printed), ms, batchId,
                              card_status::value(CardStatus::Generated)));
    };
    co_await m_db->transaction(std::move(work));
}

QCoro::Task<qint64> CardsRepository::transition(QStringList ids, CardStatus target, QDateTime at, SaleDetails sale,
                                                std::optional<db::Executor> txn) {
    ensureNotGuest(u"تغيير حالة كروت"_s);
    // If no status may move to the target, nothing can change, so the call returns 0 without
    // opening a transaction.
    bool anySource = false;
    for (CardStatus s : card_status::all()) {
        anySource = anySource || card_status::canTransitionTo(s, target);
    }
    if (ids.isEmpty() || !anySource) {
        co_return 0;
    }
    // With a caller's executor the change joins that transaction; otherwise one new transaction
    // wraps every chunk, so they commit together or not at all.
    if (txn) {
        co_return co_await transitionIn(*txn, std::move(ids), target, at, std::move(sale));
    }
    auto work = [this, ids, target, at, sale](db::Transaction t) -> QCoro::Task<qint64> {
        co_return co_await transitionIn(t, ids, target, at, sale);
    };
    co_return co_await m_db->transaction(std::move(work));
}

QCoro::Task<qint64> CardsRepository::transitionIn(db::Executor txn, QStringList ids, CardStatus target, QDateTime at,
                                                  SaleDetails sale) {
    // The allowed source statuses. Cards already at the target, or in a status that cannot move to
    // it, are left untouched and not counted in the result.
    QStringList sources;
    for (CardStatus s : card_status::all()) {
        if (card_status::canTransitionTo(s, target)) {
            sources.append(card_status::value(s));
        }
    }
    const qint64 ms = rv::toMs(at);
    QStringList set{u"status = ?"_s, u"updated_at = ?"_s};
    db::SqlArgs setArgs{card_status::value(target), ms};
    // Sale fields are written only for Sold, activated_at only for Active. Cancelled sets the
    // removal flag as a literal, so it adds no argument.
    if (target == CardStatus::Sold) {
        set << u"sold_at = ?"_s << u"reseller_id = ?"_s << u"transaction_id = ?"_s << u"sold_price = ?"_s;
        setArgs << ms << rv::textOrNull(sale.resellerId) << rv::textOrNull(sale.transactionId)
                << rv::realOrNull(sale.soldPrice);
    } else if (target == CardStatus::Active) {
        set << u"activated_at = ?"_s;
        setArgs << ms;
    } else if (target == CardStatus::Cancelled) {
        set << u"router_removal_pending = 1"_s;
    }
    qint64 changed = 0;
    for (const QStringList &chunk : chunked(ids)) {
        // Arguments per chunk: the SET values, then the chunk's ids, then the source statuses, in
        // placeholder order.
        db::SqlArgs args = setArgs;
        args.append(toArgs(chunk));
        args.append(toArgs(sources));
        const db::ExecResult r =
            co_await txn.execute(u"UPDATE cards SET "_s + set.join(u", "_s) + u" WHERE id IN ("_s +
                                     marks(chunk.size()) + u") AND status IN ("_s + marks(sources.size()) + u")"_s,
                                 args);
        changed += r.changes;
        if (target == CardStatus::Cancelled) {
            // Queues only cards in this chunk that are now Cancelled with the flag set, each under
            // its batch's router. INSERT OR IGNORE skips rows the table's constraints reject, such
            // as entries already queued.
            db::SqlArgs queueArgs{ms};
            queueArgs.append(toArgs(chunk));
            queueArgs.append(card_status::value(CardStatus::Cancelled));
            co_await txn.execute(
                u"INSERT OR IGNORE INTO pending_router_removals(router_id, username, created_at) "
                u"SELECT b.router_id, c.username, ? FROM cards c JOIN batches b ON b.id = c.batch_id "
                u"WHERE c.id IN ("_s +
                    marks(chunk.size()) + u") AND c.status = ? AND c.router_removal_pending = 1"_s,
                queueArgs);
        }
    }
    co_return changed;
}

// Matches by username, so every card with one of these names is marked; the total counts rows
// changed.
QCoro::Task<qint64> CardsRepository::markRouterDeleted(QStringList names, QDateTime at) {
    ensureNotGuest(u"تعليم كروت محذوفة من الراوتر"_s);
    qint64 changed = 0;
    const qint64 ms = rv::toMs(at);
    for (const QStringList &chunk : chunked(names)) {
        db::SqlArgs args{ms, ms};
        args.append(toArgs(chunk));
        const db::ExecResult r = co_await m_db->execute(
            u"UPDATE cards SET router_deleted_at = ?, updated_at = ? WHERE username IN ("_s + marks(chunk.size()) +
                u")"_s,
            args);
        changed += r.changes;
    }
    co_return changed;
}

QCoro::Task<qint64> CardsRepository::deleteBatch(QString id, bool queueRouterRemoval) {
    ensureNotGuest(u"حذف دفعة"_s);
    // Returns the number of names queued for removal, not the number of rows deleted.
    // Demonstration batches and unknown ids queue nothing.
    auto work = [this, id, queueRouterRemoval](db::Transaction txn) -> QCoro::Task<qint64> {
        qint64 queued = 0;
        if (queueRouterRemoval) {
            std::optional<db::Row> batch = co_await txn.queryFirst(
                u"SELECT router_id, is_demo FROM batches WHERE id = ?"_s, sqlArgs(id));
            if (batch && !isDemoBatch(*batch)) {
                QStringList names;
                const db::Rows fetched = co_await txn.query(u"SELECT username FROM cards WHERE batch_id = ?"_s, sqlArgs(id));
                for (const db::Row &row : fetched) {
                    names.append(row.text(u"username"));
                }
                // Names are queued under the batch's own router, which need not be the active one.
                co_await addPendingRemovals(names, batch->text(u"router_id"), txn);
                queued = names.size();
            }
        }
        co_await txn.execute(u"DELETE FROM batches WHERE id = ?"_s, sqlArgs(id));
        co_return queued;
    };
    co_return co_await m_db->transaction(std::move(work));
}

QCoro::Task<qint64> CardsRepository::deleteCards(QStringList ids, bool queueRouterRemovals) {
    ensureNotGuest(u"حذف كروت"_s);
    if (ids.isEmpty()) {
        co_return 0;
    }
    auto work = [this, ids, queueRouterRemovals](db::Transaction txn) -> QCoro::Task<qint64> {
        // batchOrder keeps the order in which batches are first seen, so queueing follows the row
        // order; namesByBatch groups usernames per batch.
        QStringList batchOrder;
        QHash<QString, QStringList> namesByBatch;
        bool any = false;
        for (const QStringList &chunk : chunked(ids)) {
            const db::Rows rows = co_await txn.query(
                u"SELECT username, batch_id FROM cards WHERE id IN ("_s + marks(chunk.size()) + u")"_s, toArgs(chunk));
            for (const db::Row &row : rows) {
                any = true;
                const QString batchId = row.text(u"batch_id");
                if (!namesByBatch.contains(batchId)) {
                    batchOrder.append(batchId);
                }
                namesByBatch[batchId].append(row.text(u"username"));
            }
        }
        // When no id matches a card, the call returns 0 without queueing or deleting anything.
        if (!any) {
            co_return 0;
        }
        if (queueRouterRemovals) {
            for (const QString &batchId : batchOrder) {
                std::optional<db::Row> batch = co_await txn.queryFirst(
                    u"SELECT router_id, is_demo FROM batches WHERE id = ?"_s, sqlArgs(batchId));
                if (batch && !isDemoBatch(*batch)) {
                    co_await addPendingRemovals(namesByBatch.value(batchId), batch->text(u"router_id"), txn);
                }
            }
        }
        qint64 deleted = 0;
        // Deleting comes after the usernames were read and queued, inside the same transaction, so
        // a failure in either step keeps both.
        for (const QStringList &chunk : chunked(ids)) {
            const db::ExecResult r = co_await txn.execute(
                u"DELETE FROM cards WHERE id IN ("_s + marks(chunk.size()) + u")"_s, toArgs(chunk));
            deleted += r.changes;
        }
        co_return deleted;
    };
    co_return co_await m_db->transaction(std::move(work));
}

QCoro::Task<> CardsRepository::deleteRouterData(QString routerId, db::Executor txn) {
    ensureNotGuest(u"حذف بيانات راوتر"_s);
    // Queue entries of the router go first, then its batches, all on the caller's executor.
    co_await txn.execute(u"DELETE FROM pending_router_removals WHERE router_id = ?"_s, sqlArgs(routerId));
    co_await txn.execute(u"DELETE FROM batches WHERE router_id = ?"_s, sqlArgs(routerId));
}

// ---- removal queue -----------------------------------------------------------------------------

QCoro::Task<> CardsRepository::addPendingRemovals(QStringList names, QString routerId, db::Executor txn) {
    ensureNotGuest(u"جدولة حذف من الراوتر"_s);
    // Repeated names are queued once; an empty list returns without a statement.
    const QStringList unique = distinct(names);
    if (unique.isEmpty()) {
        co_return;
    }
    const qint64 now = nowMs();
    std::vector<db::SqlArgs> argSets;
    argSets.reserve(size_t(unique.size()));
    for (const QString &name : unique) {
        // Every row takes the same wall-clock stamp; INSERT OR IGNORE skips names the table's
        // constraints reject, such as ones already queued.
        argSets.push_back({routerId, name, now});
    }
    co_await txn.executeMany(
        u"INSERT OR IGNORE INTO pending_router_removals(router_id, username, created_at) VALUES(?, ?, ?)"_s,
        std::move(argSets));
}

QCoro::Task<qint64> CardsRepository::clearPendingRemovals(QStringList names) {
    ensureNotGuest(u"تحديث قائمة الحذف من الراوتر"_s);
    const QList<QStringList> chunks = chunked(names);
    // No names means no chunks: the call returns 0 without resolving the router.
    if (chunks.isEmpty()) {
        co_return 0;
    }
    // The router is resolved before the transaction opens, and every chunk reuses it.
    const QString router = co_await activeRouterId();
    auto work = [chunks, router](db::Transaction txn) -> QCoro::Task<qint64> {
        qint64 removed = 0;
        for (const QStringList &chunk : chunks) {
            db::SqlArgs args{router};
            args.append(toArgs(chunk));
            const db::ExecResult r = co_await txn.execute(
                u"DELETE FROM pending_router_removals WHERE router_id = ? AND username IN ("_s + marks(chunk.size()) +
                    u")"_s,
                args);
            removed += r.changes;
            // The flag is cleared for every card with one of these usernames. The result counts
            // only the queue rows removed, not the cards updated.
            co_await txn.execute(u"UPDATE cards SET router_removal_pending = 0 WHERE username IN ("_s +
                                     marks(chunk.size()) + u")"_s,
                                 toArgs(chunk));
        }
        co_return removed;
    };
    co_return co_await m_db->transaction(std::move(work));
}

QCoro::Task<QStringList> CardsRepository::listPendingRemovals(std::optional<int> limit) {
    const QString router = co_await activeRouterId();
    // Oldest entries first, with the username as tiebreaker, so a LIMIT always takes a stable
    // prefix.
    QString sql = u"SELECT username FROM pending_router_removals WHERE router_id = ? "
                  u"ORDER BY created_at ASC, username ASC"_s;
    db::SqlArgs args{router};
    if (limit) {
        sql += u" LIMIT ?"_s;
        args.append(*limit);
    }
    QStringList names;
    const db::Rows fetched = co_await m_db->query(sql, args);
    for (const db::Row &row : fetched) {
        names.append(row.text(u"username"));
    }
    co_return names;
}

QCoro::Task<QSet<QString>> CardsRepository::allPendingRemovalNames() {
    // Names queued for any router, each once.
    return usernameSet(m_db, u"SELECT DISTINCT username FROM pending_router_removals"_s);
}

QCoro::Task<qint64> CardsRepository::countPendingRemovals() {
    const QString router = co_await activeRouterId();
    // A null result is read as 0; only the active router's queue is counted.
    const QVariant n =
        co_await m_db->queryValue(u"SELECT COUNT(*) FROM pending_router_removals WHERE router_id = ?"_s, sqlArgs(router));
    co_return n.isNull() ? 0 : n.toLongLong();
}

} // namespace tavix::cards
