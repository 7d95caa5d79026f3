#include "core/cloud/sqlite_document_store.h"

#include "core/cloud/account.h"
#include "core/cloud/document_order_key.h"
#include "core/cloud/local_cloud_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::cloud {

namespace {

// References in stored values are named as in a database of this name.
const QString localDatabaseName = u"projects/local/databases/(default)"_s;

const QString schema = uR"(
CREATE TABLE IF NOT EXISTS store_documents (
    path TEXT PRIMARY KEY NOT NULL,
    collection TEXT NOT NULL,
    collection_id TEXT NOT NULL,
    fields TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS store_documents_collection ON store_documents(collection);
CREATE INDEX IF NOT EXISTS store_documents_group ON store_documents(collection_id);
CREATE TABLE IF NOT EXISTS store_orders (
    scope TEXT NOT NULL,
    field TEXT NOT NULL,
    PRIMARY KEY (scope, field)
);
CREATE TABLE IF NOT EXISTS store_order_keys (
    scope TEXT NOT NULL,
    field TEXT NOT NULL,
    path TEXT NOT NULL,
    key BLOB NOT NULL,
    PRIMARY KEY (scope, field, path)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS store_order_keys_order ON store_order_keys(scope, field, key);
)"_s;

// A field path as stored with its kept order.
QString fieldText(const FieldPath &field) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(field)).toJson(QJsonDocument::Compact));
}

FieldPath fieldOfText(const QString &text) {
    FieldPath field;
    for (const QJsonValue &segment : QJsonDocument::fromJson(text.toUtf8()).array()) {
        field.append(segment.toString());
    }
    return field;
}

// The kept order a query can be answered through: its collection (or, for a collection group
// over the whole store, the collection id), none otherwise.
std::optional<QString> orderScope(const DocumentQuery &query) {
    if (!query.allDescendants) {
        return u"c:"_s +
               (query.parent.isEmpty() ? query.collectionId : query.parent + u'/' + query.collectionId);
    }
    if (query.parent.isEmpty()) {
        return u"g:"_s + query.collectionId;
    }
    return std::nullopt;
}

QString encodeStored(const DocumentCodec &codec, const DocumentFields &fields) {
    return QString::fromUtf8(QJsonDocument(codec.encodeFields(fields)).toJson(QJsonDocument::Compact));
}

DocumentFields decodeStored(const DocumentCodec &codec, const QString &json) {
    return codec.decodeFields(QJsonDocument::fromJson(json.toUtf8()).object());
}

void checkDocumentPath(const QString &path) {
    if (!isDocumentPath(path)) {
        throw invalidStoreRequest(u"مسار مستند غير صالح «"_s + path + u"»"_s);
    }
}

// The query's orders as evaluated: a cursor or equal values fall back to the document path, in
// the direction of the last order.
QList<QueryOrder> effectiveOrders(const DocumentQuery &query) {
    QList<QueryOrder> orders = query.orderBy;
    if (orders.isEmpty() || orders.last().field != documentIdField) {
        orders.append({documentIdField, !orders.isEmpty() && orders.last().descending});
    }
    return orders;
}

bool matches(const DocumentSnapshot &doc, const DocumentQuery &query) {
    for (const FieldFilter &filter : query.filters) {
        const DocumentValue *value = findField(doc.fields, filter.field);
        if (!value || compareDocumentValues(*value, filter.value) != 0) {
            return false;
        }
    }
    for (const QueryOrder &order : query.orderBy) {
        if (order.field != documentIdField && !hasField(doc.fields, order.field)) {
            return false;
        }
    }
    return true;
}

// A document with the values it is ordered by, looked up once before sorting.
struct Ranked {
    DocumentSnapshot doc;
    QList<DocumentValue> keys; // one per order; the path stands for the document id
};

Ranked rank(DocumentSnapshot doc, const QList<QueryOrder> &orders) {
    Ranked ranked{std::move(doc), {}};
    ranked.keys.reserve(orders.size());
    for (const QueryOrder &order : orders) {
        const DocumentValue *value =
            order.field == documentIdField ? nullptr : findField(ranked.doc.fields, order.field);
        ranked.keys.append(value ? *value : DocumentValue());
    }
    return ranked;
}

int compareRanked(const Ranked &a, const Ranked &b, const QList<QueryOrder> &orders) {
    for (qsizetype k = 0; k < orders.size(); ++k) {
        const int c = orders[k].field == documentIdField ? compareDocumentPaths(a.doc.path, b.doc.path)
                                                         : compareDocumentValues(a.keys[k], b.keys[k]);
        if (c != 0) {
            return orders[k].descending ? -c : c;
        }
    }
    return 0;
}

QList<DocumentSnapshot> evaluate(const DocumentCodec &codec, const db::Rows &rows,
                                 const DocumentQuery &query) {
    const QList<QueryOrder> orders = effectiveOrders(query);
    std::optional<Ranked> cursor;
    if (query.startAfter) {
        for (const QueryOrder &order : orders) {
            if (order.field != documentIdField && !hasField(query.startAfter->fields, order.field)) {
                throw invalidStoreRequest(u"المستند الذي تبدأ بعده الصفحة يخلو من حقل الترتيب"_s);
            }
        }
        cursor = rank(*query.startAfter, orders);
    }
    std::vector<Ranked> ranked;
    ranked.reserve(rows.size());
    for (const db::Row &row : rows) {
        DocumentSnapshot doc{row.text(u"path"), true, decodeStored(codec, row.text(u"fields"))};
        if (!matches(doc, query)) {
            continue;
        }
        Ranked entry = rank(std::move(doc), orders);
        if (!cursor || compareRanked(entry, *cursor, orders) > 0) {
            ranked.push_back(std::move(entry));
        }
    }
    const auto before = [&orders](const Ranked &a, const Ranked &b) {
        return compareRanked(a, b, orders) < 0;
    };
    const std::size_t count =
        query.limit ? std::min(ranked.size(), std::size_t(std::max(0, *query.limit))) : ranked.size();
    std::partial_sort(ranked.begin(), ranked.begin() + qsizetype(count), ranked.end(), before);
    QList<DocumentSnapshot> docs;
    docs.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i) {
        docs.append(std::move(ranked[i].doc));
    }
    return docs;
}

DocumentFields applyMask(DocumentFields current, const DocumentWrite &write) {
    for (const FieldPath &path : *write.mask) {
        if (const DocumentValue *value = findField(write.fields, path)) {
            setField(current, path, *value);
        } else {
            removeField(current, path);
        }
    }
    return current;
}

// A failure of the file itself reaches the caller as the account layer's error.
template <typename T> QCoro::Task<T> storeFailures(QCoro::Task<T> work) {
    try {
        co_return co_await std::move(work);
    } catch (const db::DatabaseException &e) {
        throw AccountException(e.message(), u"unavailable"_s);
    }
}

} // namespace

// ---- reader ------------------------------------------------------------------------------------

QCoro::Task<DocumentSnapshot> LocalDocumentReader::get(QString documentPath) const {
    return m_store->read(m_executor, std::move(documentPath));
}

QCoro::Task<QList<DocumentSnapshot>> LocalDocumentReader::query(DocumentQuery query) const {
    return m_store->select(m_executor, std::move(query));
}

// ---- store -------------------------------------------------------------------------------------

SqliteDocumentStore::SqliteDocumentStore(DatabaseOpener open)
    : m_open(std::move(open))
    , m_codec(localDatabaseName)
    , m_worker(std::make_shared<WorkerThread>(u"local-documents"_s)) {}

SqliteDocumentStore::SqliteDocumentStore(std::shared_ptr<db::Database> database)
    : SqliteDocumentStore(DatabaseOpener(
          [database]() -> QCoro::Task<std::shared_ptr<db::Database>> { co_return database; })) {}

SqliteDocumentStore::~SqliteDocumentStore() = default;

QCoro::Task<std::shared_ptr<db::Database>> SqliteDocumentStore::database() {
    if (!m_database) {
        auto opening = m_open();
        std::shared_ptr<db::Database> database = co_await std::move(opening);
        auto creating = database->executeScript(schema);
        co_await std::move(creating);
        auto listing = database->query(u"SELECT scope, field FROM store_orders"_s);
        const db::Rows orders = co_await std::move(listing);
        if (!m_database) {
            QHash<QString, QList<FieldPath>> kept;
            for (const db::Row &row : orders) {
                kept[row.text(u"scope")].append(fieldOfText(row.text(u"field")));
            }
            m_orders = std::move(kept);
            m_database = std::move(database);
        }
    }
    // A copy: QCoro moves from a co_returned non-const lvalue.
    std::shared_ptr<db::Database> opened = m_database;
    co_return opened;
}

QCoro::Task<DocumentSnapshot> SqliteDocumentStore::get(QString documentPath) {
    checkDocumentPath(documentPath);
    auto opening = storeFailures(database());
    std::shared_ptr<db::Database> db = co_await std::move(opening);
    auto reading = storeFailures(read(db::Executor(db), std::move(documentPath)));
    co_return co_await std::move(reading);
}

QCoro::Task<QList<DocumentSnapshot>> SqliteDocumentStore::query(DocumentQuery query) {
    auto opening = storeFailures(database());
    std::shared_ptr<db::Database> db = co_await std::move(opening);
    auto selecting = storeFailures(select(db::Executor(db), std::move(query)));
    co_return co_await std::move(selecting);
}

QCoro::Task<DocumentSnapshot> SqliteDocumentStore::read(db::Executor executor, QString documentPath) {
    checkDocumentPath(documentPath);
    auto reading = executor.queryFirst(u"SELECT fields FROM store_documents WHERE path = ?"_s, documentPath);
    const std::optional<db::Row> row = co_await std::move(reading);
    DocumentSnapshot snapshot;
    snapshot.path = documentPath;
    if (row) {
        snapshot.exists = true;
        snapshot.fields = decodeStored(m_codec, row->text(u"fields"));
    }
    co_return snapshot;
}

QCoro::Task<QList<DocumentSnapshot>> SqliteDocumentStore::select(db::Executor executor, DocumentQuery query) {
    if (query.collectionId.isEmpty() || query.collectionId.contains(u'/') ||
        (!query.parent.isEmpty() && !isDocumentPath(query.parent))) {
        throw invalidStoreRequest(u"استعلام عن مجموعة غير صالحة «"_s + query.collectionId + u"»"_s);
    }
    auto ordered = selectInOrder(executor, query);
    if (std::optional<QList<DocumentSnapshot>> docs = co_await std::move(ordered)) {
        co_return std::move(*docs);
    }
    db::Rows rows;
    if (!query.allDescendants) {
        const QString collection =
            query.parent.isEmpty() ? query.collectionId : query.parent + u'/' + query.collectionId;
        auto reading =
            executor.query(u"SELECT path, fields FROM store_documents WHERE collection = ?"_s, collection);
        rows = co_await std::move(reading);
    } else if (query.parent.isEmpty()) {
        auto reading = executor.query(u"SELECT path, fields FROM store_documents WHERE collection_id = ?"_s,
                                      query.collectionId);
        rows = co_await std::move(reading);
    } else {
        const QString prefix = query.parent + u'/';
        auto reading = executor.query(u"SELECT path, fields FROM store_documents "
                                      "WHERE collection_id = ? AND substr(path, 1, ?) = ?"_s,
                                      query.collectionId, qint64(prefix.size()), prefix);
        rows = co_await std::move(reading);
    }
    auto evaluating = m_worker->run([codec = m_codec, rows = std::move(rows), query = std::move(query)] {
        return evaluate(codec, rows, query);
    });
    co_return co_await std::move(evaluating);
}

QCoro::Task<std::optional<QList<DocumentSnapshot>>> SqliteDocumentStore::selectInOrder(db::Executor executor,
                                                                                       DocumentQuery query) {
    const std::optional<QString> scope = orderScope(query);
    if (!scope || !query.limit || *query.limit <= 0 || query.orderBy.isEmpty() ||
        query.orderBy.first().field == documentIdField) {
        co_return std::nullopt;
    }
    const FieldPath field = query.orderBy.first().field;
    const bool descending = query.orderBy.first().descending;
    if (!m_orders.value(*scope).contains(field)) {
        // Inside a commit's transaction the order cannot be made; the whole collection is read.
        if (executor.isTransaction()) {
            co_return std::nullopt;
        }
        auto keeping = keepOrder(*scope, field);
        co_await std::move(keeping);
    }
    // Documents before the cursor's key are before the cursor (the same key may be either side).
    QString where = u"k.scope = ? AND k.field = ?"_s;
    db::SqlArgs args = db::sqlArgs(*scope, fieldText(field));
    if (query.startAfter) {
        const DocumentValue *last = findField(query.startAfter->fields, field);
        if (!last) {
            co_return std::nullopt; // the full evaluation reports the cursor
        }
        where += descending ? u" AND k.key <= ?"_s : u" AND k.key >= ?"_s;
        args.append(documentOrderKey(*last));
    }
    const QString direction = descending ? u"DESC"_s : u"ASC"_s;
    // The documents up to the key of the limit's place hold the answer, ties included, unless
    // the query's filters leave out some of them: then a longer stretch is read.
    for (qint64 reach = *query.limit;; reach *= 4) {
        db::SqlArgs thresholdArgs = args;
        thresholdArgs.append(reach - 1);
        auto finding = executor.queryFirst(u"SELECT k.key AS key FROM store_order_keys k WHERE "_s + where +
                                               u" ORDER BY k.key "_s + direction + u" LIMIT 1 OFFSET ?"_s,
                                           thresholdArgs);
        const std::optional<db::Row> threshold = co_await std::move(finding);
        db::SqlArgs rowArgs = args;
        QString stretch;
        if (threshold) {
            stretch = descending ? u" AND k.key >= ?"_s : u" AND k.key <= ?"_s;
            rowArgs.append(threshold->value(u"key"));
        }
        auto reading = executor.query(u"SELECT d.path AS path, d.fields AS fields FROM store_order_keys k "
                                      "JOIN store_documents d ON d.path = k.path WHERE "_s +
                                          where + stretch,
                                      rowArgs);
        db::Rows rows = co_await std::move(reading);
        auto evaluating = m_worker->run(
            [codec = m_codec, rows = std::move(rows), query] { return evaluate(codec, rows, query); });
        QList<DocumentSnapshot> docs = co_await std::move(evaluating);
        if (!threshold || docs.size() >= *query.limit) {
            co_return docs;
        }
    }
}

QCoro::Task<> SqliteDocumentStore::keepOrder(QString scope, FieldPath field) {
    auto opening = database();
    std::shared_ptr<db::Database> db = co_await std::move(opening);
    auto keeping = db->transaction(
        [this, scope, field](db::Transaction txn) -> QCoro::Task<> {
            auto recording = txn.execute(u"INSERT OR IGNORE INTO store_orders(scope, field) VALUES(?, ?)"_s,
                                         scope, fieldText(field));
            co_await std::move(recording);
            auto reading =
                txn.query(scope.startsWith(u"c:"_s)
                              ? u"SELECT path, fields FROM store_documents WHERE collection = ?"_s
                              : u"SELECT path, fields FROM store_documents WHERE collection_id = ?"_s,
                          scope.mid(2));
            db::Rows rows = co_await std::move(reading);
            auto keying = m_worker->run([codec = m_codec, rows = std::move(rows), scope, field] {
                std::vector<db::SqlArgs> keys;
                const QString fieldKey = fieldText(field);
                for (const db::Row &row : rows) {
                    const DocumentFields fields = decodeStored(codec, row.text(u"fields"));
                    if (const DocumentValue *value = findField(fields, field)) {
                        keys.push_back(
                            db::sqlArgs(scope, fieldKey, row.text(u"path"), documentOrderKey(*value)));
                    }
                }
                return keys;
            });
            std::vector<db::SqlArgs> keys = co_await std::move(keying);
            auto writing = txn.executeMany(
                u"INSERT OR REPLACE INTO store_order_keys(scope, field, path, key) VALUES(?, ?, ?, ?)"_s,
                std::move(keys));
            co_await std::move(writing);
            // Kept before the transaction ends: every commit after it keeps the keys up to date.
            if (!m_orders.value(scope).contains(field)) {
                m_orders[scope].append(field);
            }
        },
        db::TransactionMode::Immediate);
    try {
        co_await std::move(keeping);
    } catch (...) {
        m_orders[scope].removeAll(field);
        throw;
    }
}

QList<std::pair<QString, FieldPath>> SqliteDocumentStore::ordersOf(const QString &documentPath) const {
    const QString collection = collectionPathOf(documentPath);
    QList<std::pair<QString, FieldPath>> orders;
    for (const QString &scope : {u"c:"_s + collection, u"g:"_s + documentIdOf(collection)}) {
        const auto found = m_orders.constFind(scope);
        if (found != m_orders.cend()) {
            for (const FieldPath &field : *found) {
                orders.append({scope, field});
            }
        }
    }
    return orders;
}

QCoro::Task<> SqliteDocumentStore::commit(QList<DocumentWrite> writes) {
    if (writes.isEmpty()) {
        co_return;
    }
    for (const DocumentWrite &write : writes) {
        checkDocumentPath(write.path);
    }
    auto opening = storeFailures(database());
    std::shared_ptr<db::Database> db = co_await std::move(opening);
    auto committing =
        db->transaction([this, writes = std::move(writes)](
                            db::Transaction txn) -> QCoro::Task<> { return apply(txn, writes); },
                        db::TransactionMode::Immediate);
    auto guarded = storeFailures(std::move(committing));
    co_await std::move(guarded);
}

QCoro::Task<> SqliteDocumentStore::apply(db::Transaction txn, QList<DocumentWrite> writes) {
    if (m_hook) {
        auto adjusting = m_hook(LocalDocumentReader(this, txn), std::move(writes));
        writes = co_await std::move(adjusting);
        for (const DocumentWrite &write : writes) {
            checkDocumentPath(write.path);
        }
    }
    for (const DocumentWrite &write : writes) {
        auto reading = read(txn, write.path);
        const DocumentSnapshot current = co_await std::move(reading);
        if (write.precondition == Precondition::MustExist && !current.exists) {
            throw storeError(u"not-found"_s, u"NOT_FOUND"_s);
        }
        if (write.precondition == Precondition::MustNotExist && current.exists) {
            throw storeError(u"already-exists"_s, u"ALREADY_EXISTS"_s);
        }
        DocumentFields fields;
        if (write.kind == DocumentWrite::Kind::Delete) {
            auto deleting = txn.execute(u"DELETE FROM store_documents WHERE path = ?"_s, write.path);
            co_await std::move(deleting);
        } else {
            fields = write.mask ? applyMask(current.fields, write) : write.fields;
            auto writing =
                txn.execute(u"INSERT INTO store_documents (path, collection, collection_id, fields) "
                            "VALUES (?, ?, ?, ?) ON CONFLICT(path) DO UPDATE SET fields = excluded.fields"_s,
                            write.path, collectionPathOf(write.path),
                            documentIdOf(collectionPathOf(write.path)), encodeStored(m_codec, fields));
            co_await std::move(writing);
        }
        // The document's place in each kept order of its collection.
        const QList<std::pair<QString, FieldPath>> orders = ordersOf(write.path);
        for (const std::pair<QString, FieldPath> &order : orders) {
            const DocumentValue *value = findField(fields, order.second);
            auto keying =
                value
                    ? txn.execute(u"INSERT OR REPLACE INTO store_order_keys(scope, field, path, key) "
                                  "VALUES(?, ?, ?, ?)"_s,
                                  order.first, fieldText(order.second), write.path, documentOrderKey(*value))
                    : txn.execute(
                          u"DELETE FROM store_order_keys WHERE scope = ? AND field = ? AND path = ?"_s,
                          order.first, fieldText(order.second), write.path);
            co_await std::move(keying);
        }
    }
}

std::shared_ptr<SqliteDocumentStore> buildLocalDocumentStore(state::Ref &ref) {
    QPointer<state::ProviderContainer> container(&ref.container());
    return std::make_shared<SqliteDocumentStore>([container]() -> QCoro::Task<std::shared_ptr<db::Database>> {
        if (!container) {
            throw StateError(u"انتهى عمل التطبيق قبل فتح بيانات الحساب المحلية"_s);
        }
        auto opening = container->future(localCloudDatabaseProvider);
        co_return co_await std::move(opening);
    });
}

} // namespace tavix::cloud
