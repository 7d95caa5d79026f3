#pragma once

// The cloud document store as the account layer uses it: one-time reads of documents and
// queries, and batches of writes committed all or none. Two back ends implement it: the
// Firestore REST client and the embedded SQLite store that stands in for the cloud server when
// no cloud project is configured.
//
// Paths are relative to the store's root, segments joined by "/": a document path has an even
// number of segments ("users/abc", "users/abc/access/router"), a collection path an odd number
// ("users", "users/abc/messages"). No segment is empty.
//
//   auto read = store->get(u"config/app"_s);
//   DocumentSnapshot config = co_await std::move(read);
//   auto page = store->query(DocumentQuery::collection(u"users"_s).orderById().limitTo(300));
//   auto saving = store->commit({DocumentWrite::merge(u"config/app"_s, fields)});
//
// Failures are AccountException with the store's error code ("not-found", "already-exists",
// "permission-denied", "unavailable", "invalid-argument", ...); the server's status name (for
// example "PERMISSION_DENIED") stands in the message.

#include "core/cloud/document_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tavix::cloud {

class AccountException;

// One document as read: its path, whether it exists, and its fields (empty when it does not).
struct DocumentSnapshot {
    QString path;
    bool exists = false;
    DocumentFields fields;

    // The document id: the last segment of the path.
    QString id() const;
};

// The field path that stands for the document's name in orders and cursors.
inline const FieldPath documentIdField{QStringLiteral("__name__")};

struct QueryOrder {
    FieldPath field; // documentIdField orders by the document's path
    bool descending = false;
};

// Equality: a document matches when its field holds a value equal to `value` (numbers compare
// as numbers, so 1 matches 1.0); a document without the field never matches.
struct FieldFilter {
    FieldPath field;
    DocumentValue value;
};

// A query of one collection, or of every collection with one id (a collection group).
//
// Ordering by a field leaves out the documents that do not have it; documents that compare
// equal are ordered by their path, in the direction of the last order. `startAfter` continues
// after a document of the previous page: it must carry the fields the query orders by.
struct DocumentQuery {
    QString parent;              // the document whose collections are read; empty for the root
    QString collectionId;        // the collection's own id ("messages")
    bool allDescendants = false; // every collection named collectionId at any depth below parent
    QList<FieldFilter> filters;
    QList<QueryOrder> orderBy;
    std::optional<DocumentSnapshot> startAfter;
    std::optional<int> limit;

    // The collection at `collectionPath` ("users", "users/abc/messages").
    static DocumentQuery collection(const QString &collectionPath);
    // Every collection named `collectionId` in the whole store.
    static DocumentQuery collectionGroup(const QString &collectionId);

    DocumentQuery &whereEqual(FieldPath field, DocumentValue value);
    DocumentQuery &orderByField(FieldPath field, bool descending = false);
    DocumentQuery &orderById(bool descending = false);
    DocumentQuery &after(DocumentSnapshot last);
    DocumentQuery &limitTo(int count);
};

enum class Precondition {
    None,
    MustExist,    // fails "not-found" when the document does not exist
    MustNotExist, // fails "already-exists" when it does
};

// One write of a batch. Without a mask the document becomes exactly `fields`; with a mask only
// the listed field paths change: each takes its value from `fields`, or is removed when
// `fields` has none. A write without a precondition creates a missing document.
struct DocumentWrite {
    enum class Kind { Set, Delete };

    Kind kind = Kind::Set;
    QString path;
    DocumentFields fields;
    std::optional<QList<FieldPath>> mask;
    Precondition precondition = Precondition::None;

    // The document becomes `fields`.
    static DocumentWrite replace(QString path, DocumentFields fields);
    // As replace, failing "already-exists" when the document exists.
    static DocumentWrite create(QString path, DocumentFields fields);
    // Every leaf of `fields` is written (inside nested maps only the given keys); the other
    // fields stay. An empty map counts as a leaf.
    static DocumentWrite merge(QString path, DocumentFields fields);
    // The given top-level fields are written whole; fails "not-found" when the document is
    // missing.
    static DocumentWrite update(QString path, DocumentFields fields);
    // The same with field paths into nested maps.
    static DocumentWrite update(QString path, QList<std::pair<FieldPath, DocumentValue>> fields);
    static DocumentWrite remove(QString path);

    DocumentWrite &when(Precondition condition);
};

// The leaf field paths of `fields`: a merge writes exactly these.
QList<FieldPath> leafFieldPaths(const DocumentFields &fields);

class DocumentStore {
public:
    virtual ~DocumentStore() = default;

    // One read; a missing document comes back with `exists` false.
    virtual QCoro::Task<DocumentSnapshot> get(QString documentPath) = 0;
    // The matching documents in the query's order, at most its limit.
    virtual QCoro::Task<QList<DocumentSnapshot>> query(DocumentQuery query) = 0;
    // Applies the writes in order, all or none. An empty batch does nothing.
    virtual QCoro::Task<> commit(QList<DocumentWrite> writes) = 0;
};

// A new random document id (20 letters and digits), as the store's clients generate them.
QString newDocumentId();

// ---- paths -----------------------------------------------------------------------------------

QStringList pathSegments(const QString &path);
bool isDocumentPath(const QString &path);
bool isCollectionPath(const QString &path);
// The document id: the last segment.
QString documentIdOf(const QString &documentPath);
// The collection a document lies in ("users/abc/messages" for "users/abc/messages/m1").
QString collectionPathOf(const QString &documentPath);
// The document that holds the document's collection, or empty for a document of a root-level
// collection ("users/abc" for "users/abc/access/router", "" for "access/x").
QString parentDocumentOf(const QString &documentPath);

// ---- errors ----------------------------------------------------------------------------------

// The failure with the store's error `code` ("not-found"): its Arabic text, with the server's
// status name ("NOT_FOUND") in brackets after it.
AccountException storeError(const QString &code, const QString &statusName = {});
// The store's code of a status name: "PERMISSION_DENIED" gives "permission-denied".
QString storeCodeOfStatus(const QString &statusName);
// A path or query the store refuses before asking anyone ("invalid-argument").
AccountException invalidStoreRequest(const QString &what);

} // namespace tavix::cloud
