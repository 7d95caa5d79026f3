#include "core/cloud/document_value.h"

#include <QTimeZone>
#include <cmath>
#include <limits>

namespace tavix::cloud {

FieldPath fieldPath(const QString &dotted) {
    return dotted.split(QLatin1Char('.'));
}

DocumentTimestamp DocumentTimestamp::fromDateTime(const QDateTime &time) {
    const qint64 ms = time.toMSecsSinceEpoch();
    qint64 seconds = ms / 1000;
    qint64 rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    return {seconds, qint32(rest * 1'000'000)};
}

QDateTime DocumentTimestamp::toDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanos / 1'000'000, QTimeZone::utc());
}

DocumentValue::DocumentValue(DocumentArray value)
    : m_value(std::make_shared<const DocumentArray>(std::move(value))) {}

DocumentValue::DocumentValue(DocumentFields value)
    : m_value(std::make_shared<const DocumentFields>(std::move(value))) {}

DocumentValue DocumentValue::bytes(QByteArray value) {
    DocumentValue out;
    out.m_value = Bytes{std::move(value)};
    return out;
}

DocumentValue DocumentValue::reference(QString documentPath) {
    DocumentValue out;
    out.m_value = Reference{std::move(documentPath)};
    return out;
}

DocumentValue::Type DocumentValue::type() const {
    switch (m_value.index()) {
    case 0:
        return Type::Null;
    case 1:
        return Type::Boolean;
    case 2:
        return Type::Integer;
    case 3:
        return Type::Double;
    case 4:
        return Type::Timestamp;
    case 5:
        return Type::String;
    case 6:
        return Type::Bytes;
    case 7:
        return Type::Reference;
    case 8:
        return Type::GeoPoint;
    case 9:
        return Type::Array;
    default:
        return Type::Map;
    }
}

namespace {
const QString emptyText;
const QByteArray emptyBytes;
const DocumentArray emptyArray;
const DocumentFields emptyFields;
} // namespace

bool DocumentValue::boolean() const {
    const bool *v = std::get_if<bool>(&m_value);
    return v && *v;
}

qint64 DocumentValue::integer() const {
    const qint64 *v = std::get_if<qint64>(&m_value);
    return v ? *v : 0;
}

double DocumentValue::real() const {
    const double *v = std::get_if<double>(&m_value);
    return v ? *v : 0;
}

double DocumentValue::number() const {
    return isInteger() ? double(integer()) : real();
}

const QString &DocumentValue::string() const {
    const QString *v = std::get_if<QString>(&m_value);
    return v ? *v : emptyText;
}

DocumentTimestamp DocumentValue::timestamp() const {
    const DocumentTimestamp *v = std::get_if<DocumentTimestamp>(&m_value);
    return v ? *v : DocumentTimestamp{};
}

const QByteArray &DocumentValue::bytes() const {
    const Bytes *v = std::get_if<Bytes>(&m_value);
    return v ? v->data : emptyBytes;
}

const QString &DocumentValue::reference() const {
    const Reference *v = std::get_if<Reference>(&m_value);
    return v ? v->path : emptyText;
}

GeoPoint DocumentValue::geoPoint() const {
    const GeoPoint *v = std::get_if<GeoPoint>(&m_value);
    return v ? *v : GeoPoint{};
}

const DocumentArray &DocumentValue::array() const {
    const auto *v = std::get_if<std::shared_ptr<const DocumentArray>>(&m_value);
    return v ? **v : emptyArray;
}

const DocumentFields &DocumentValue::map() const {
    const auto *v = std::get_if<std::shared_ptr<const DocumentFields>>(&m_value);
    return v ? **v : emptyFields;
}

namespace {

bool sameDouble(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

template <typename T> int order(const T &a, const T &b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Doubles with NaN first and -0 equal to 0.
int compareDoubles(double a, double b) {
    if (std::isnan(a)) {
        return std::isnan(b) ? 0 : -1;
    }
    if (std::isnan(b)) {
        return 1;
    }
    return order(a, b);
}

// An integer and a double compared exactly (a cast of either to the other's type can round).
int compareIntegerToDouble(qint64 i, double d) {
    if (std::isnan(d)) {
        return 1;
    }
    // 2^63 is exactly representable; every qint64 lies in [-2^63, 2^63).
    constexpr double twoTo63 = 9223372036854775808.0;
    if (d >= twoTo63) {
        return -1;
    }
    if (d < -twoTo63) {
        return 1;
    }
    const double whole = std::floor(d);
    const qint64 floorValue = qint64(whole);
    if (i != floorValue) {
        return order(i, floorValue);
    }
    return whole == d ? 0 : -1; // i equals floor(d); d has a fraction above it
}

int compareNumbers(const DocumentValue &a, const DocumentValue &b) {
    if (a.isInteger() && b.isInteger()) {
        return order(a.integer(), b.integer());
    }
    if (a.isDouble() && b.isDouble()) {
        return compareDoubles(a.real(), b.real());
    }
    if (a.isInteger()) {
        return compareIntegerToDouble(a.integer(), b.real());
    }
    return -compareIntegerToDouble(b.integer(), a.real());
}

// UTF-16 text in code point order: surrogates (above U+FFFF) sort after U+E000..U+FFFF.
int compareText(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y) {
            continue;
        }
        if (x >= 0xD800 && y >= 0xD800) {
            auto fix = [](char16_t c) { return c >= 0xE000 ? char16_t(c - 0x800) : char16_t(c + 0x2000); };
            x = fix(x);
            y = fix(y);
        }
        return x < y ? -1 : 1;
    }
    return order(a.size(), b.size());
}

int typeRank(DocumentValue::Type type) {
    using T = DocumentValue::Type;
    switch (type) {
    case T::Null:
        return 0;
    case T::Boolean:
        return 1;
    case T::Integer:
    case T::Double:
        return 2;
    case T::Timestamp:
        return 3;
    case T::String:
        return 4;
    case T::Bytes:
        return 5;
    case T::Reference:
        return 6;
    case T::GeoPoint:
        return 7;
    case T::Array:
        return 8;
    case T::Map:
        return 9;
    }
    return 10;
}

} // namespace

bool DocumentValue::operator==(const DocumentValue &other) const {
    if (type() != other.type()) {
        return false;
    }
    switch (type()) {
    case Type::Null:
        return true;
    case Type::Boolean:
        return boolean() == other.boolean();
    case Type::Integer:
        return integer() == other.integer();
    case Type::Double:
        return sameDouble(real(), other.real());
    case Type::Timestamp:
        return timestamp() == other.timestamp();
    case Type::String:
        return string() == other.string();
    case Type::Bytes:
        return bytes() == other.bytes();
    case Type::Reference:
        return reference() == other.reference();
    case Type::GeoPoint:
        return sameDouble(geoPoint().latitude, other.geoPoint().latitude) &&
               sameDouble(geoPoint().longitude, other.geoPoint().longitude);
    case Type::Array:
        return array() == other.array();
    case Type::Map:
        return map() == other.map();
    }
    return false;
}

int compareDocumentPaths(const QString &a, const QString &b) {
    // Segment by segment without splitting: "/" must not take part in comparing the segments.
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        const bool aDone = i > a.size();
        const bool bDone = j > b.size();
        if (aDone || bDone) {
            return order(!aDone, !bDone);
        }
        qsizetype endA = a.indexOf(QLatin1Char('/'), i);
        qsizetype endB = b.indexOf(QLatin1Char('/'), j);
        if (endA < 0) {
            endA = a.size();
        }
        if (endB < 0) {
            endB = b.size();
        }
        if (const int c =
                compareText(QStringView(a).sliced(i, endA - i), QStringView(b).sliced(j, endB - j))) {
            return c;
        }
        i = endA + 1;
        j = endB + 1;
    }
}

int compareDocumentValues(const DocumentValue &a, const DocumentValue &b) {
    const int rankA = typeRank(a.type());
    const int rankB = typeRank(b.type());
    if (rankA != rankB) {
        return order(rankA, rankB);
    }
    using T = DocumentValue::Type;
    switch (a.type()) {
    case T::Null:
        return 0;
    case T::Boolean:
        return order(a.boolean(), b.boolean());
    case T::Integer:
    case T::Double:
        return compareNumbers(a, b);
    case T::Timestamp:
        return order(a.timestamp(), b.timestamp());
    case T::String:
        return compareText(a.string(), b.string());
    case T::Bytes:
        return order(a.bytes(), b.bytes());
    case T::Reference:
        return compareDocumentPaths(a.reference(), b.reference());
    case T::GeoPoint:
        if (const int c = compareDoubles(a.geoPoint().latitude, b.geoPoint().latitude)) {
            return c;
        }
        return compareDoubles(a.geoPoint().longitude, b.geoPoint().longitude);
    case T::Array: {
        const DocumentArray &x = a.array();
        const DocumentArray &y = b.array();
        const qsizetype n = std::min(x.size(), y.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (const int c = compareDocumentValues(x[i], y[i])) {
                return c;
            }
        }
        return order(x.size(), y.size());
    }
    case T::Map: {
        const DocumentFields &x = a.map();
        const DocumentFields &y = b.map();
        auto i = x.cbegin();
        auto j = y.cbegin();
        for (; i != x.cend() && j != y.cend(); ++i, ++j) {
            if (const int c = compareText(i.key(), j.key())) {
                return c;
            }
            if (const int c = compareDocumentValues(i.value(), j.value())) {
                return c;
            }
        }
        return order(x.size(), y.size());
    }
    }
    return 0;
}

const DocumentValue *findField(const DocumentFields &fields, const FieldPath &path) {
    if (path.isEmpty()) {
        return nullptr;
    }
    const DocumentFields *level = &fields;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const auto it = level->constFind(path[i]);
        if (it == level->cend()) {
            return nullptr;
        }
        if (i + 1 == path.size()) {
            return &it.value();
        }
        if (!it.value().isMap()) {
            return nullptr;
        }
        level = &it.value().map();
    }
    return nullptr;
}

namespace {

void setAt(DocumentFields &fields, const FieldPath &path, qsizetype level, DocumentValue value) {
    if (level + 1 == path.size()) {
        fields.insert(path[level], std::move(value));
        return;
    }
    DocumentFields inner = fields.value(path[level]).map();
    setAt(inner, path, level + 1, std::move(value));
    fields.insert(path[level], DocumentValue(std::move(inner)));
}

bool removeAt(DocumentFields &fields, const FieldPath &path, qsizetype level) {
    const auto it = fields.find(path[level]);
    if (it == fields.end()) {
        return false;
    }
    if (level + 1 == path.size()) {
        fields.erase(it);
        return true;
    }
    if (!it.value().isMap()) {
        return false;
    }
    DocumentFields inner = it.value().map();
    if (!removeAt(inner, path, level + 1)) {
        return false;
    }
    it.value() = DocumentValue(std::move(inner));
    return true;
}

} // namespace

void setField(DocumentFields &fields, const FieldPath &path, DocumentValue value) {
    if (!path.isEmpty()) {
        setAt(fields, path, 0, std::move(value));
    }
}

void removeField(DocumentFields &fields, const FieldPath &path) {
    if (!path.isEmpty()) {
        removeAt(fields, path, 0);
    }
}

} // namespace tavix::cloud
