/*
 * Builds the store's queries and writes, reads paths by their "/" segments, and words its
 * failures. The query builders append to the query's lists and return the query, so calls chain.
 * Every write factory except remove starts from replace and adds a mask, a precondition or both.
 * The path helpers cut at the last "/" without checking that the path is well formed. Every
 * failure is an AccountException carrying the store's code.
 */
#include "core/cloud/document_store.h"

#include "core/cloud/account.h"
#include "core/cloud/cloud_errors.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace tavix::cloud {

QString DocumentSnapshot::id() const {
    return documentIdOf(path);
}

// ---- queries ---------------------------------------------------------------------------------

DocumentQuery DocumentQuery::collection(const QString &collectionPath) {
    DocumentQuery query;
    // With no "/" the path names a root collection and parent stays empty; "users/abc/messages"
    // gives parent "users/abc" and id "messages".
    const qsizetype slash = collectionPath.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        query.parent = collectionPath.left(slash);
        query.collectionId = collectionPath.mid(slash + 1);
    } else {
        query.collectionId = collectionPath;
    }
    return query;
}

DocumentQuery DocumentQuery::collectionGroup(const QString &collectionId) {
    DocumentQuery query;
    query.collectionId = collectionId;
    // Parent stays empty, so the group spans collections of that id at any depth in the whole
    // store.
    query.allDescendants = true;
    return query;
}

DocumentQuery &DocumentQuery::whereEqual(FieldPath field, DocumentValue value) {
    filters.append({std::move(field), std::move(value)});
    return *this;
}

DocumentQuery &DocumentQuery::orderByField(FieldPath field, bool descending) {
    orderBy.append({std::move(field), descending});
    return *this;
}

DocumentQuery &DocumentQuery::orderById(bool descending) {
    // Appended after any field orders, so the path breaks ties among documents equal in those
    // fields.
    orderBy.append({documentIdField, descending});
    return *this;
}

DocumentQuery &DocumentQuery::after(DocumentSnapshot last) {
    startAfter = std::move(last);
    return *this;
}

DocumentQuery &DocumentQuery::limitTo(int count) {
    limit = count;
    return *this;
}

// ---- writes ----------------------------------------------------------------------------------

DocumentWrite DocumentWrite::replace(QString path, DocumentFields fields) {
    DocumentWrite write;
    write.path = std::move(path);
    write.fields = std::move(fields);
    return write;
}

DocumentWrite DocumentWrite::create(QString path, DocumentFields fields) {
    // The write of replace, made to fail when the document already exists.
    return replace(std::move(path), std::move(fields)).when(Precondition::MustNotExist);
}

DocumentWrite DocumentWrite::merge(QString path, DocumentFields fields) {
    DocumentWrite write = replace(std::move(path), std::move(fields));
    // The mask lists every leaf: {a: {b: 1, c: {}}, d: 2} gives a.b, a.c and d, so other keys
    // inside a stay.
    write.mask = leafFieldPaths(write.fields);
    return write;
}

DocumentWrite DocumentWrite::update(QString path, DocumentFields fields) {
    DocumentWrite write = replace(std::move(path), std::move(fields));
    QList<FieldPath> mask;
    for (auto it = write.fields.cbegin(); it != write.fields.cend(); ++it) {
        // Each top-level key becomes a one-segment path, so a nested map in fields replaces the
        // stored map whole.
        mask.append(FieldPath{it.key()});
    }
    write.mask = std::move(mask);
    write.precondition = Precondition::MustExist;
    return write;
}

namespace {
void collectLeaves(const DocumentFields &fields, const FieldPath &prefix, QList<FieldPath> &out) {
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        FieldPath path = prefix;
        path.append(it.key());
        // An empty map is not descended into and counts as a leaf; otherwise it would add no path
        // and never be written.
        if (it.value().isMap() && !it.value().map().isEmpty()) {
            collectLeaves(it.value().map(), path, out);
        } else {
            out.append(std::move(path));
        }
    }
}
} // namespace

DocumentWrite DocumentWrite::update(QString path, QList<std::pair<FieldPath, DocumentValue>> fields) {
    DocumentWrite write;
    write.path = std::move(path);
    QList<FieldPath> mask;
    for (const auto &[field, value] : fields) {
        // An empty field path is skipped: it is neither set nor masked.
        if (!field.isEmpty()) {
            setField(write.fields, field, value);
            mask.append(field);
        }
    }
    write.mask = std::move(mask);
    write.precondition = Precondition::MustExist;
    return write;
}

DocumentWrite DocumentWrite::remove(QString path) {
    DocumentWrite write;
    write.kind = Kind::Delete;
    write.path = std::move(path);
    return write;
}

DocumentWrite &DocumentWrite::when(Precondition condition) {
    precondition = condition;
    return *this;
}

QList<FieldPath> leafFieldPaths(const DocumentFields &fields) {
    QList<FieldPath> out;
    collectLeaves(fields, {}, out);
    return out;
}

QString newDocumentId() {
    static const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_s;
    QString id;
    id.reserve(20);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < 20; ++i) {
        // The index is drawn uniformly from the 62 symbols by the system generator.
        id.append(alphabet[int(random->bounded(quint32(alphabet.size())))]);
    }
    return id;
}

// ---- paths -----------------------------------------------------------------------------------

QStringList pathSegments(const QString &path) {
    // Splitting an empty text would give one empty segment, so empty gives none, and wellFormed
    // then rejects it.
    return path.isEmpty() ? QStringList() : path.split(QLatin1Char('/'));
}

namespace {
bool wellFormed(const QStringList &segments) {
    for (const QString &segment : segments) {
        // A doubled or trailing "/" makes an empty segment, so "users//abc" is neither kind of
        // path.
        if (segment.isEmpty()) {
            return false;
        }
    }
    return !segments.isEmpty();
}
} // namespace

bool isDocumentPath(const QString &path) {
    const QStringList segments = pathSegments(path);
    // "users/abc" has two segments and is a document; "users" has one and is a collection.
    return wellFormed(segments) && segments.size() % 2 == 0;
}

bool isCollectionPath(const QString &path) {
    const QStringList segments = pathSegments(path);
    return wellFormed(segments) && segments.size() % 2 == 1;
}

QString documentIdOf(const QString &documentPath) {
    // With no "/", lastIndexOf gives -1, so the whole path comes back as the id.
    return documentPath.mid(documentPath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString collectionPathOf(const QString &documentPath) {
    const qsizetype slash = documentPath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : documentPath.left(slash);
}

QString parentDocumentOf(const QString &documentPath) {
    const QString collection = collectionPathOf(documentPath);
    const qsizetype slash = collection.lastIndexOf(QLatin1Char('/'));
    // "users/abc/access/router" gives collection "users/abc/access" and then "users/abc";
    // "access/x" gives collection "access", which has no "/", so the result is empty.
    return slash < 0 ? QString() : collection.left(slash);
}

// ---- errors ----------------------------------------------------------------------------------

AccountException storeError(const QString &code, const QString &statusName) {
    // The store's codes are worded as every cloud service failure is; a failure the store could
    // not name is no sign-in problem, which is how that wording reads an unknown one.
    QString text = code == u"unknown"_s ? u"تعذر إتمام العملية مع خادم البيانات"_s
                                        : friendlyError(std::make_exception_ptr(CloudServiceException(code)));
    if (!statusName.isEmpty()) {
        // The status name follows the text in brackets, for example "... (NOT_FOUND)".
        text += u" ("_s + statusName + u')';
    }
    return AccountException(text, code);
}

QString storeCodeOfStatus(const QString &statusName) {
    // Surrounding spaces are dropped first; "PERMISSION_DENIED" becomes "permission-denied".
    return statusName.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

AccountException invalidStoreRequest(const QString &what) {
    // The description follows the fixed Arabic prefix, and the code is always "invalid-argument".
    return AccountException(u"طلب غير صالح إلى خادم البيانات: "_s + what, u"invalid-argument"_s);
}

} // namespace tavix::cloud
