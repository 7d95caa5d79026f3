#pragma once

// The embedded document store: it stands where the cloud server would when no cloud project is
// configured. Its documents live in a table of their own in the local back end's file
// ("cloud-local.db", never the application's database), their fields in the same typed JSON the
// REST interface uses. Queries follow the cloud store's rules (documents without an order field
// left out, its order of types, numbers compared as numbers, the document path as the last
// tie-break); each commit is one immediate transaction that checks each write's precondition
// before applying it, so a failing batch writes nothing.
//
// A query with a limit that orders by a field ("the newest 30") reads only the documents that
// can be among its answer: the first time a collection is ordered by a field, the store keeps
// that order in its file (a key per document, updated by every later commit) and from then on
// reads the documents in key order up to the limit.

#include "core/cloud/document_codec.h"
#include "core/cloud/document_store.h"
#include "core/db/database.h"
#include "core/state/provider_container.h"
#include "core/utils/worker_thread.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace tavix::cloud {

// Reads inside a commit's transaction: they see the store as it stands before the batch's writes.
class LocalDocumentReader {
public:
    QCoro::Task<DocumentSnapshot> get(QString documentPath) const;
    QCoro::Task<QList<DocumentSnapshot>> query(DocumentQuery query) const;

private:
    friend class SqliteDocumentStore;
    LocalDocumentReader(class SqliteDocumentStore *store, db::Executor executor)
        : m_store(store)
        , m_executor(std::move(executor)) {}
    class SqliteDocumentStore *m_store;
    db::Executor m_executor;
};

class SqliteDocumentStore final : public DocumentStore {
public:
    using DatabaseOpener = std::function<QCoro::Task<std::shared_ptr<db::Database>>()>;
    // Runs inside each commit's transaction before any write: it may read the store through the
    // reader (never through the store itself, which would wait for the transaction to end) and
    // answers the writes to commit, changed or not. Its failure fails the commit.
    using CommitHook =
        std::function<QCoro::Task<QList<DocumentWrite>>(LocalDocumentReader, QList<DocumentWrite>)>;

    // The database is opened on first use; the store's table is made then when missing.
    explicit SqliteDocumentStore(DatabaseOpener open);
    explicit SqliteDocumentStore(std::shared_ptr<db::Database> database);
    ~SqliteDocumentStore() override;

    QCoro::Task<DocumentSnapshot> get(QString documentPath) override;
    QCoro::Task<QList<DocumentSnapshot>> query(DocumentQuery query) override;
    QCoro::Task<> commit(QList<DocumentWrite> writes) override;

    void setCommitHook(CommitHook hook) { m_hook = std::move(hook); }

private:
    friend class LocalDocumentReader;
    QCoro::Task<std::shared_ptr<db::Database>> database();
    QCoro::Task<DocumentSnapshot> read(db::Executor executor, QString documentPath);
    QCoro::Task<QList<DocumentSnapshot>> select(db::Executor executor, DocumentQuery query);
    // The query answered through a kept order, none when it cannot be.
    QCoro::Task<std::optional<QList<DocumentSnapshot>>> selectInOrder(db::Executor executor,
                                                                      DocumentQuery query);
    // Keeps the order of `scope` by `field` from now on, reading every document once.
    QCoro::Task<> keepOrder(QString scope, FieldPath field);
    QCoro::Task<> apply(db::Transaction txn, QList<DocumentWrite> writes);
    // The kept orders a document's keys belong to.
    QList<std::pair<QString, FieldPath>> ordersOf(const QString &documentPath) const;

    DatabaseOpener m_open;
    std::shared_ptr<db::Database> m_database;
    CommitHook m_hook;
    DocumentCodec m_codec;
    // The kept orders: scope ("c:" and a collection path, or "g:" and a collection id) to fields.
    QHash<QString, QList<FieldPath>> m_orders;
    // Decoding and evaluating query results, off the UI thread.
    std::shared_ptr<WorkerThread> m_worker;
};

// The embedded store over the local back end's file; it opens the file on first use.
std::shared_ptr<SqliteDocumentStore> buildLocalDocumentStore(state::Ref &ref);
inline const state::Provider<std::shared_ptr<SqliteDocumentStore>> localDocumentStoreProvider{
    QStringLiteral("localDocumentStore"), buildLocalDocumentStore};

} // namespace tavix::cloud
