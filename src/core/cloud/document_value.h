#pragma once

// The values of cloud document fields, typed as the document store keeps them: integers and
// doubles stay apart (an integer read back is an integer), text, the store's timestamp, bytes,
// references, geographic points, arrays and maps.
//
//   DocumentFields fields{{u"name"_s, u"Main"_s}, {u"apiPort"_s, 8728}, {u"useTls"_s, false}};
//   const DocumentValue &port = fields.value(u"apiPort"_s); // port.isInteger(), port.integer()
//
// Values are immutable and cheap to copy (arrays and maps are shared).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <compare>
#include <concepts>
#include <cstddef>
#include <memory>
#include <variant>

namespace tavix::cloud {

class DocumentValue;

// The fields of a document or of a map value, by name.
using DocumentFields = QMap<QString, DocumentValue>;
using DocumentArray = QList<DocumentValue>;

// The path of a field inside a document: one segment per level of nested maps.
using FieldPath = QStringList;

// A field path from its dotted form ("a.b" is field "b" of the map in field "a"). For names
// that themselves contain a dot, build the list of segments directly.
FieldPath fieldPath(const QString &dotted);

// The store's own point in time: seconds since 1970-01-01T00:00:00Z and nanoseconds.
struct DocumentTimestamp {
    qint64 seconds = 0;
    qint32 nanos = 0;

    static DocumentTimestamp fromDateTime(const QDateTime &time);
    // The same instant in UTC, to the millisecond.
    QDateTime toDateTime() const;

    auto operator<=>(const DocumentTimestamp &) const = default;
};

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoPoint &) const = default;
};

class DocumentValue {
public:
    // In the store's order of types: values of an earlier type sort before every value of a
    // later one; integers and doubles sort together as numbers.
    enum class Type {
        Null,
        Boolean,
        Integer,
        Double,
        Timestamp,
        String,
        Bytes,
        Reference,
        GeoPoint,
        Array,
        Map
    };

    DocumentValue() = default; // null
    DocumentValue(std::nullptr_t) {}
    DocumentValue(bool value)
        : m_value(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) DocumentValue(T value)
        : m_value(qint64(value)) {}
    DocumentValue(double value)
        : m_value(value) {}
    DocumentValue(QString value)
        : m_value(std::move(value)) {}
    DocumentValue(const char *) = delete; // text is a QString (u"..."_s), never a bool
    DocumentValue(DocumentTimestamp value)
        : m_value(value) {}
    DocumentValue(GeoPoint value)
        : m_value(value) {}
    DocumentValue(DocumentArray value);
    DocumentValue(DocumentFields value);

    static DocumentValue bytes(QByteArray value);
    // A reference to another document, by its path ("users/abc").
    static DocumentValue reference(QString documentPath);

    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInteger() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isTimestamp() const { return type() == Type::Timestamp; }
    bool isBytes() const { return type() == Type::Bytes; }
    bool isReference() const { return type() == Type::Reference; }
    bool isGeoPoint() const { return type() == Type::GeoPoint; }
    bool isArray() const { return type() == Type::Array; }
    bool isMap() const { return type() == Type::Map; }

    // The value when it has that type; otherwise false, 0, empty or a null timestamp.
    bool boolean() const;
    qint64 integer() const;
    double real() const;   // a double
    double number() const; // an integer or a double, as a double
    const QString &string() const;
    DocumentTimestamp timestamp() const;
    const QByteArray &bytes() const;
    const QString &reference() const; // the document path
    GeoPoint geoPoint() const;
    const DocumentArray &array() const;
    const DocumentFields &map() const;

    // Exact equality of type and value: 1 and 1.0 differ here (the store's queries compare them
    // as numbers: see compareDocumentValues). NaN equals NaN.
    bool operator==(const DocumentValue &other) const;

private:
    struct Bytes {
        QByteArray data;
    };
    struct Reference {
        QString path;
    };
    std::variant<std::monostate, bool, qint64, double, DocumentTimestamp, QString, Bytes, Reference, GeoPoint,
                 std::shared_ptr<const DocumentArray>, std::shared_ptr<const DocumentFields>>
        m_value;
};

// The store's total order of values, as its queries sort and compare them: by type (integers
// and doubles as one type of numbers, NaN before every other number), then by value; text by
// code point, arrays element by element, maps key by key (keys in order) then by value,
// references segment by segment. Negative, zero or positive.
int compareDocumentValues(const DocumentValue &a, const DocumentValue &b);

// Document paths compared segment by segment, as the store orders documents by name.
int compareDocumentPaths(const QString &a, const QString &b);

// The value at `path` inside `fields`, following nested maps; nullptr when a level is missing
// or is not a map (a stored null is a null value, not nullptr).
const DocumentValue *findField(const DocumentFields &fields, const FieldPath &path);
inline bool hasField(const DocumentFields &fields, const FieldPath &path) {
    return findField(fields, path) != nullptr;
}
// Sets the value at `path`, making the maps on the way (a level that holds no map becomes one).
void setField(DocumentFields &fields, const FieldPath &path, DocumentValue value);
// Removes the value at `path`; nothing when it is not there.
void removeField(DocumentFields &fields, const FieldPath &path);

} // namespace tavix::cloud
