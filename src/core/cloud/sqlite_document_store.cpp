#include "core/cloud/sqlite_document_store.h"

#include "core/cloud/account.h"
#include "core/cloud/local_cloud_database.h"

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
)"_s;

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
        m_database = std::move(database);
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
        if (write.kind == DocumentWrite::Kind::Delete) {
            auto deleting = txn.execute(u"DELETE FROM store_documents WHERE path = ?"_s, write.path);
            co_await std::move(deleting);
            continue;
        }
        const DocumentFields fields = write.mask ? applyMask(current.fields, write) : write.fields;
        auto writing =
            txn.execute(u"INSERT INTO store_documents (path, collection, collection_id, fields) "
                        "VALUES (?, ?, ?, ?) ON CONFLICT(path) DO UPDATE SET fields = excluded.fields"_s,
                        write.path, collectionPathOf(write.path), documentIdOf(collectionPathOf(write.path)),
                        encodeStored(m_codec, fields));
        co_await std::move(writing);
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
