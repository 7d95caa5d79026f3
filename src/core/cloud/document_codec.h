#pragma once

// The typed JSON of the Firestore v1 REST interface, both ways: values ({"integerValue": "7"},
// {"doubleValue": 7.5}, {"arrayValue": {}} for an empty array...), documents, the body of a
// structured query and of a commit, the answer of a query and the server's error bodies. The
// embedded store keeps its documents' fields in the same JSON.

#include "core/cloud/document_store.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace tavix::cloud {

// A server's refusal as its error body tells it.
struct RestStatus {
    int httpStatus = 0;
    QString status;  // "PERMISSION_DENIED"; empty when the body named none
    QString message; // the server's own text (for the console only)
};

class DocumentCodec {
public:
    // `databaseName` is the database's resource name, "projects/{project}/databases/(default)";
    // documents are named below it, "{databaseName}/documents/{path}".
    explicit DocumentCodec(QString databaseName);

    const QString &databaseName() const { return m_databaseName; }
    QString documentName(const QString &path) const;
    // The path of a document name of this database; FormatError for any other name.
    QString pathOfName(const QString &name) const;

    QJsonObject encodeValue(const DocumentValue &value) const;
    // FormatError (Arabic text) for a value that is not one of the store's types.
    DocumentValue decodeValue(const QJsonValue &json) const;
    QJsonObject encodeFields(const DocumentFields &fields) const;
    DocumentFields decodeFields(const QJsonObject &json) const;

    // A document resource ({"name": ..., "fields": {...}}); it exists.
    DocumentSnapshot decodeDocument(const QJsonObject &json) const;

    QJsonObject encodeWrite(const DocumentWrite &write) const;
    QByteArray commitBody(const QList<DocumentWrite> &writes) const;

    // The "structuredQuery" object of a query, and the whole body of a runQuery request.
    QJsonObject structuredQuery(const DocumentQuery &query) const;
    QByteArray runQueryBody(const DocumentQuery &query) const;
    // The documents of a runQuery answer (a JSON array of results), in order; results that
    // carry no document (only a read time) are skipped. An error element makes it throw the
    // store's error.
    QList<DocumentSnapshot> decodeRunQueryAnswer(const QByteArray &body) const;

private:
    QString m_databaseName;
};

// A field path as the REST interface writes it: segments joined by ".", each segment that is not
// a simple name (a letter or "_" followed by letters, digits or "_") in back-quotes, with "`"
// and "\" escaped by a backslash.
QString encodeFieldPath(const FieldPath &path);

// Timestamps as RFC 3339 text in UTC: "2024-05-01T10:00:00.123456Z" (0, 3, 6 or 9 digits).
QString encodeTimestamp(const DocumentTimestamp &timestamp);
// Accepts any number of fraction digits up to nine and an offset in place of "Z"; none when the
// text is not such a time.
std::optional<DocumentTimestamp> decodeTimestamp(const QString &text);

// The status of an error body ({"error": {"code": 403, "status": "PERMISSION_DENIED", ...}},
// also inside a one-element array); an unreadable body leaves only the HTTP status.
RestStatus decodeErrorBody(const QByteArray &body, int httpStatus);
// The store's error code of a refusal: the status name when the body has one, else one from the
// HTTP status.
QString storeCodeOf(const RestStatus &status);

} // namespace tavix::cloud
