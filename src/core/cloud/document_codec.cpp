/*
 * Translates between the app's document model and the JSON of a Firestore-style REST interface.
 * Values, field maps, writes and queries are encoded into typed single-key objects, commit bodies
 * and structuredQuery bodies. Answers are decoded back into DocumentValue trees and
 * DocumentSnapshot lists. Any shape it does not understand throws FormatError. Error bodies become
 * a RestStatus, which storeCodeOf turns into a store error code using the status string first and
 * the HTTP status second. A DocumentCodec keeps only the database name, which prefixes every
 * document name it writes and must prefix every name it reads.
 */
#include "core/cloud/document_codec.h"

#include "core/cloud/account.h"
#include "core/utils/app_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tavix::cloud {

namespace {

// Marked noreturn, so decodeValue can end on a call to it with no return statement after.
[[noreturn]] void badValue(const QString &what) {
    throw FormatError(u"قيمة غير مفهومة في مستند من خادم البيانات: "_s + what);
}

// JSON numbers cannot hold NaN or the infinities, so these go out as the strings that decodeDouble
// accepts back.
QJsonValue encodeDouble(double value) {
    if (std::isnan(value)) {
        return u"NaN"_s;
    }
    if (std::isinf(value)) {
        return value > 0 ? u"Infinity"_s : u"-Infinity"_s;
    }
    return value;
}

// Accepts a JSON number, one of the three special strings, or numeric text such as "1.5". Any
// other value, like a boolean, throws. A non-string gives empty text, which fails to parse.
double decodeDouble(const QJsonValue &json) {
    if (json.isDouble()) {
        return json.toDouble();
    }
    const QString text = json.toString();
    if (text == u"NaN"_s) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (text == u"Infinity"_s) {
        return std::numeric_limits<double>::infinity();
    }
    if (text == u"-Infinity"_s) {
        return -std::numeric_limits<double>::infinity();
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!json.isString() || !ok) {
        badValue(u"doubleValue"_s);
    }
    return value;
}

qint64 decodeInteger(const QJsonValue &json) {
    bool ok = false;
    qint64 value = 0;
    if (json.isString()) {
        value = json.toString().toLongLong(&ok);
    } else if (json.isDouble()) {
        const double d = json.toDouble();
        ok = std::floor(d) == d && std::abs(d) < 9.007199254740992e15;
        value = qint64(d);
    }
    if (!ok) {
        badValue(u"integerValue"_s);
    }
    return value;
}

// A body with no error object, or one lacking status or message, gives empty strings for them.
RestStatus statusOf(const QJsonObject &body, int httpStatus) {
    const QJsonObject error = body.value(u"error"_s).toObject();
    return {httpStatus, error.value(u"status"_s).toString(), error.value(u"message"_s).toString()};
}

QJsonObject fieldReference(const FieldPath &path) {
    return QJsonObject{{u"fieldPath"_s, encodeFieldPath(path)}};
}

} // namespace

// ---- field paths and timestamps ----------------------------------------------------------------

QString encodeFieldPath(const FieldPath &path) {
    // Bare identifier segments stay as they are. Any other segment is wrapped in backquotes, with
    // backslashes doubled first so the backslashes added before backquotes are not doubled again.
    // For example, {"a", "b-c"} becomes a.`b-c`.
    static const QRegularExpression simple(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    QStringList parts;
    for (const QString &segment : path) {
        if (simple.match(segment).hasMatch()) {
            parts.append(segment);
        } else {
            QString escaped = segment;
            escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"`"_s, u"\\`"_s);
            parts.append(u'`' + escaped + u'`');
        }
    }
    return parts.join(u'.');
}

// Writes UTC RFC 3339 text, trimming the fraction to 3, 6 or 9 digits. For example, nanos
// 500000000 gives ".500" and nanos 1500 gives ".000001500". Zero nanos gives no fraction at all.
QString encodeTimestamp(const DocumentTimestamp &timestamp) {
    QString text =
        QDateTime::fromSecsSinceEpoch(timestamp.seconds, QTimeZone::utc()).toString(u"yyyy-MM-ddTHH:mm:ss"_s);
    const qint32 nanos = timestamp.nanos;
    if (nanos != 0) {
        const QString digits = u"%1"_s.arg(nanos, 9, 10, QLatin1Char('0'));
        if (nanos % 1'000'000 == 0) {
            text += u'.' + digits.left(3);
        } else if (nanos % 1'000 == 0) {
            text += u'.' + digits.left(6);
        } else {
            text += u'.' + digits;
        }
    }
    return text + u'Z';
}

// Accepts Z or a ±hh:mm offset and 1 to 9 fraction digits. It returns nullopt on any mismatch or
// on an invalid date, hour, minute or second, so a leap second of 60 is refused.
std::optional<DocumentTimestamp> decodeTimestamp(const QString &text) {
    static const QRegularExpression pattern(
        u"^(\\d{4})-(\\d{2})-(\\d{2})[Tt](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,9}))?(?:[Zz]|([+-])(\\d{2}):(\\d{2}))$"_s);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    qint64 seconds = QDateTime(date, QTime(hour, minute, second), QTimeZone::utc()).toSecsSinceEpoch();
    if (m.capturedLength(8) > 0) {
        const qint64 offset = m.captured(9).toInt() * 3600 + m.captured(10).toInt() * 60;
        // The written time is local to the offset, so the offset is taken back out. For example,
        // 12:00+03:00 becomes 09:00 UTC, which is 10800 seconds fewer.
        seconds -= m.captured(8) == u"+"_s ? offset : -offset;
    }
    const QString fraction = m.captured(7);
    // Right-padding makes the digits nanoseconds. For example, ".5" becomes 500000000 and
    // ".000001" becomes 1000.
    const qint32 nanos = fraction.isEmpty() ? 0 : (fraction + u"000000000"_s).left(9).toInt();
    return DocumentTimestamp{seconds, nanos};
}

// ---- values ------------------------------------------------------------------------------------

DocumentCodec::DocumentCodec(QString databaseName)
    : m_databaseName(std::move(databaseName)) {}

// The inverse of pathOfName: the database name, "/documents/", then the relative path.
QString DocumentCodec::documentName(const QString &path) const {
    return m_databaseName + u"/documents/"_s + path;
}

// Throws when the name lies outside this database or the rest is not a document path as
// isDocumentPath judges it.
QString DocumentCodec::pathOfName(const QString &name) const {
    const QString prefix = m_databaseName + u"/documents/"_s;
    if (!name.startsWith(prefix) || !isDocumentPath(name.mid(prefix.size()))) {
        throw FormatError(u"اسم مستند غير متوقع من خادم البيانات: "_s + name);
    }
    return name.mid(prefix.size());
}

// Integers go out as decimal strings, bytes as base64 and references as full document names. An
// empty array or map omits its values or fields key, and decodeValue reads a missing key back as
// empty.
QJsonObject DocumentCodec::encodeValue(const DocumentValue &value) const {
    using T = DocumentValue::Type;
    switch (value.type()) {
    case T::Null:
        return {{u"nullValue"_s, QJsonValue::Null}};
    case T::Boolean:
        return {{u"booleanValue"_s, value.boolean()}};
    case T::Integer:
        return {{u"integerValue"_s, QString::number(value.integer())}};
    case T::Double:
        return {{u"doubleValue"_s, encodeDouble(value.real())}};
    case T::Timestamp:
        return {{u"timestampValue"_s, encodeTimestamp(value.timestamp())}};
    case T::String:
        return {{u"stringValue"_s, value.string()}};
    case T::Bytes:
        return {{u"bytesValue"_s, QString::fromLatin1(value.bytes().toBase64())}};
    case T::Reference:
        return {{u"referenceValue"_s, documentName(value.reference())}};
    case T::GeoPoint:
        return {
            {u"geoPointValue"_s, QJsonObject{{u"latitude"_s, encodeDouble(value.geoPoint().latitude)},
                                             {u"longitude"_s, encodeDouble(value.geoPoint().longitude)}}}};
    case T::Array: {
        QJsonArray values;
        for (const DocumentValue &element : value.array()) {
            values.append(encodeValue(element));
        }
        QJsonObject array;
        if (!values.isEmpty()) {
            array.insert(u"values"_s, values);
        }
        return {{u"arrayValue"_s, array}};
    }
    case T::Map: {
        QJsonObject map;
        if (!value.map().isEmpty()) {
            map.insert(u"fields"_s, encodeFields(value.map()));
        }
        return {{u"mapValue"_s, map}};
    }
    }
    // Reached only by a type value outside the enumerators handled above.
    return {};
}

// The JSON must be an object with exactly one key, the value kind, whose inner value is then
// checked against that kind. Any failure throws FormatError.
DocumentValue DocumentCodec::decodeValue(const QJsonValue &json) const {
    const QJsonObject object = json.toObject();
    if (!json.isObject() || object.size() != 1) {
        badValue(u"value"_s);
    }
    const QString kind = object.begin().key();
    const QJsonValue inner = object.begin().value();
    if (kind == u"nullValue"_s) {
        return nullptr;
    }
    if (kind == u"booleanValue"_s) {
        if (!inner.isBool()) {
            badValue(kind);
        }
        return inner.toBool();
    }
    if (kind == u"integerValue"_s) {
        return decodeInteger(inner);
    }
    if (kind == u"doubleValue"_s) {
        return decodeDouble(inner);
    }
    if (kind == u"timestampValue"_s) {
        // A non-string inner value gives empty text, which the pattern rejects, so it throws too.
        const std::optional<DocumentTimestamp> time = decodeTimestamp(inner.toString());
        if (!time) {
            badValue(kind);
        }
        return *time;
    }
    if (kind == u"stringValue"_s) {
        if (!inner.isString()) {
            badValue(kind);
        }
        return inner.toString();
    }
    if (kind == u"bytesValue"_s) {
        // Decoding runs before the type check. A non-string is still refused by the check that
        // follows.
        auto decoded = QByteArray::fromBase64Encoding(inner.toString().toLatin1());
        if (!inner.isString() || !decoded) {
            badValue(kind);
        }
        return DocumentValue::bytes(*decoded);
    }
    if (kind == u"referenceValue"_s) {
        // A reference to a document outside this database throws inside pathOfName.
        return DocumentValue::reference(pathOfName(inner.toString()));
    }
    if (kind == u"geoPointValue"_s) {
        const QJsonObject point = inner.toObject();
        // A missing coordinate reads as 0.0.
        return GeoPoint{point.contains(u"latitude"_s) ? decodeDouble(point.value(u"latitude"_s)) : 0.0,
                        point.contains(u"longitude"_s) ? decodeDouble(point.value(u"longitude"_s)) : 0.0};
    }
    if (kind == u"arrayValue"_s) {
        DocumentArray array;
        // A missing values key reads as an empty array, matching what encodeValue writes.
        for (const QJsonValue &element : inner.toObject().value(u"values"_s).toArray()) {
            array.append(decodeValue(element));
        }
        return array;
    }
    if (kind == u"mapValue"_s) {
        // A missing fields key reads as an empty map.
        return decodeFields(inner.toObject().value(u"fields"_s).toObject());
    }
    // An unknown kind throws.
    badValue(kind);
}

QJsonObject DocumentCodec::encodeFields(const DocumentFields &fields) const {
    QJsonObject out;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        out.insert(it.key(), encodeValue(it.value()));
    }
    return out;
}

// One undecodable field makes the whole map throw. No partial result is returned.
DocumentFields DocumentCodec::decodeFields(const QJsonObject &json) const {
    DocumentFields out;
    for (auto it = json.begin(); it != json.end(); ++it) {
        out.insert(it.key(), decodeValue(it.value()));
    }
    return out;
}

// Only the name and fields are read. Every decoded document is marked as existing.
DocumentSnapshot DocumentCodec::decodeDocument(const QJsonObject &json) const {
    DocumentSnapshot snapshot;
    snapshot.path = pathOfName(json.value(u"name"_s).toString());
    snapshot.exists = true;
    snapshot.fields = decodeFields(json.value(u"fields"_s).toObject());
    return snapshot;
}

// ---- writes ------------------------------------------------------------------------------------

QJsonObject DocumentCodec::encodeWrite(const DocumentWrite &write) const {
    QJsonObject out;
    // A delete carries only the name. An update without a mask replaces the whole document, while
    // with a mask only the listed field paths change.
    if (write.kind == DocumentWrite::Kind::Delete) {
        out.insert(u"delete"_s, documentName(write.path));
    } else {
        out.insert(u"update"_s, QJsonObject{{u"name"_s, documentName(write.path)},
                                            {u"fields"_s, encodeFields(write.fields)}});
        if (write.mask) {
            QJsonArray paths;
            for (const FieldPath &path : *write.mask) {
                paths.append(encodeFieldPath(path));
            }
            out.insert(u"updateMask"_s, QJsonObject{{u"fieldPaths"_s, paths}});
        }
    }
    // MustExist sends exists true. Any other precondition except None sends exists false.
    if (write.precondition != Precondition::None) {
        out.insert(u"currentDocument"_s,
                   QJsonObject{{u"exists"_s, write.precondition == Precondition::MustExist}});
    }
    return out;
}

QByteArray DocumentCodec::commitBody(const QList<DocumentWrite> &writes) const {
    QJsonArray list;
    for (const DocumentWrite &write : writes) {
        list.append(encodeWrite(write));
    }
    return QJsonDocument(QJsonObject{{u"writes"_s, list}}).toJson(QJsonDocument::Compact);
}

// ---- queries -----------------------------------------------------------------------------------

QJsonObject DocumentCodec::structuredQuery(const DocumentQuery &query) const {
    // Builds the query over one collection id, or over every collection of that id at any depth
    // when allDescendants is set. Only equality filters are produced: one filter stands alone and
    // two or more are joined with AND.
    QJsonObject from{{u"collectionId"_s, query.collectionId}};
    if (query.allDescendants) {
        from.insert(u"allDescendants"_s, true);
    }
    QJsonObject out{{u"from"_s, QJsonArray{from}}};

    QJsonArray filters;
    for (const FieldFilter &filter : query.filters) {
        const bool nan = filter.value.isDouble() && std::isnan(filter.value.real());
        if (filter.value.isNull() || nan) {
            // The service takes equality with null or NaN only as a unary test.
            filters.append(
                QJsonObject{{u"unaryFilter"_s, QJsonObject{{u"op"_s, nan ? u"IS_NAN"_s : u"IS_NULL"_s},
                                                           {u"field"_s, fieldReference(filter.field)}}}});
        } else {
            filters.append(
                QJsonObject{{u"fieldFilter"_s, QJsonObject{{u"field"_s, fieldReference(filter.field)},
                                                           {u"op"_s, u"EQUAL"_s},
                                                           {u"value"_s, encodeValue(filter.value)}}}});
        }
    }
    if (filters.size() == 1) {
        out.insert(u"where"_s, filters.first());
    } else if (filters.size() > 1) {
        out.insert(u"where"_s, QJsonObject{{u"compositeFilter"_s,
                                            QJsonObject{{u"op"_s, u"AND"_s}, {u"filters"_s, filters}}}});
    }

    QList<QueryOrder> orders = query.orderBy;
    // Without the document id as the last order, a cursor could not tell apart documents that
    // share the ordered values. The added order follows the last order's direction and is
    // ascending when there is none.
    if (query.startAfter && (orders.isEmpty() || orders.last().field != documentIdField)) {
        // A cursor at a document names its place by every order and then by its name.
        orders.append({documentIdField, !orders.isEmpty() && orders.last().descending});
    }
    if (!orders.isEmpty()) {
        QJsonArray list;
        for (const QueryOrder &order : orders) {
            list.append(QJsonObject{{u"field"_s, fieldReference(order.field)},
                                    {u"direction"_s, order.descending ? u"DESCENDING"_s : u"ASCENDING"_s}});
        }
        out.insert(u"orderBy"_s, list);
    }
    // Each order takes its value from the cursor document, in order, so values line up with
    // orderBy. A missing order field throws.
    if (query.startAfter) {
        QJsonArray values;
        for (const QueryOrder &order : orders) {
            if (order.field == documentIdField) {
                values.append(QJsonObject{{u"referenceValue"_s, documentName(query.startAfter->path)}});
            } else if (const DocumentValue *value = findField(query.startAfter->fields, order.field)) {
                values.append(encodeValue(*value));
            } else {
                throw invalidStoreRequest(u"المستند الذي تبدأ بعده الصفحة يخلو من حقل الترتيب"_s);
            }
        }
        // before false places the cursor just after the given document, so that document is not
        // returned again.
        out.insert(u"startAt"_s, QJsonObject{{u"values"_s, values}, {u"before"_s, false}});
    }
    if (query.limit) {
        out.insert(u"limit"_s, *query.limit);
    }
    return out;
}

QByteArray DocumentCodec::runQueryBody(const DocumentQuery &query) const {
    return QJsonDocument(QJsonObject{{u"structuredQuery"_s, structuredQuery(query)}})
        .toJson(QJsonDocument::Compact);
}

// The answer is a JSON array of results. Entries without a document are skipped. An entry with an
// error throws a store error whose code comes from its status string, because 200 never matches
// the HTTP fallback.
QList<DocumentSnapshot> DocumentCodec::decodeRunQueryAnswer(const QByteArray &body) const {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        throw FormatError(u"ردّ غير مفهوم من خادم البيانات على الاستعلام"_s);
    }
    QList<DocumentSnapshot> out;
    for (const QJsonValue &element : document.array()) {
        const QJsonObject result = element.toObject();
        if (result.contains(u"error"_s)) {
            const RestStatus status = statusOf(result, 200);
            throw storeError(storeCodeOf(status), status.status);
        }
        if (result.contains(u"document"_s)) {
            out.append(decodeDocument(result.value(u"document"_s).toObject()));
        }
    }
    return out;
}

// ---- errors ------------------------------------------------------------------------------------

RestStatus decodeErrorBody(const QByteArray &body, int httpStatus) {
    // Reads either an object or the first element of an array. Unparsable text yields empty status
    // and message, so storeCodeOf falls back to the HTTP status.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    QJsonObject object = document.object();
    if (document.isArray() && !document.array().isEmpty()) {
        object = document.array().first().toObject();
    }
    return statusOf(object, httpStatus);
}

// A non-empty status string always decides the code. Otherwise the HTTP status maps, so 503 gives
// "unavailable" and an unmapped value such as 418 gives "unknown".
QString storeCodeOf(const RestStatus &status) {
    if (!status.status.isEmpty()) {
        return storeCodeOfStatus(status.status);
    }
    switch (status.httpStatus) {
    case 400:
        return u"invalid-argument"_s;
    case 401:
        return u"unauthenticated"_s;
    case 403:
        return u"permission-denied"_s;
    case 404:
        return u"not-found"_s;
    case 409:
        return u"aborted"_s;
    case 412:
        return u"failed-precondition"_s;
    case 429:
        return u"resource-exhausted"_s;
    case 499:
        return u"cancelled"_s;
    case 500:
        return u"internal"_s;
    case 501:
        return u"unimplemented"_s;
    case 502:
    case 503:
        return u"unavailable"_s;
    case 504:
        return u"deadline-exceeded"_s;
    default:
        return u"unknown"_s;
    }
}

} // namespace tavix::cloud
