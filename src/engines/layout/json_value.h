#pragma once

#include "core/utils/app_exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <utility>
#include <variant>
#include <vector>

namespace tavix::layout {

// A JSON value whose objects keep their members in the order they were written, so a stored
// design is written key by key in a fixed order (QJsonObject sorts its keys).
//
// Numbers remember whether they were made as whole numbers: those are written as digits, other
// numbers in their shortest exact form with ".0" when whole. A number too large for a double
// reads as an infinity (QJsonDocument refuses it), so a reader can treat it as "not finite".
class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<JsonValue>;
    using Member = std::pair<QString, JsonValue>;
    using Object = std::vector<Member>;

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : m_value(value) {}
    JsonValue(int value) : m_value(Number{double(value), true}) {}
    JsonValue(qint64 value) : m_value(Number{double(value), true}) {}
    JsonValue(double value) : m_value(Number{value, false}) {}
    JsonValue(QString value) : m_value(std::move(value)) {}
    JsonValue(Array value) : m_value(std::move(value)) {}
    JsonValue(Object value) : m_value(std::move(value)) {}
    // A number written as digits when `whole` is set (and it is exactly whole), else as a double.
    static JsonValue number(double value, bool whole);
    // Guards against pointers silently becoming booleans.
    JsonValue(const char *) = delete;
    JsonValue(const void *) = delete;

    Type type() const { return Type(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    bool toBool() const { return isBool() && std::get<bool>(m_value); }
    double toDouble() const { return isNumber() ? std::get<Number>(m_value).value : 0.0; }
    QString toString() const { return isString() ? std::get<QString>(m_value) : QString(); }
    const Array &toArray() const;
    const Object &toObject() const;

    // The member of an object with that name (the last one when a name repeats), or nullptr.
    const JsonValue *find(QStringView key) const;

    // Compact JSON text (UTF-8). Non-finite numbers are written as null.
    QByteArray toJson() const;

    // Parses one JSON text (RFC 8259); fails with JsonParseException.
    static JsonValue parse(QByteArrayView utf8);

    friend bool operator==(const JsonValue &, const JsonValue &) = default;

private:
    struct Number {
        double value = 0;
        bool whole = false;
        friend bool operator==(const Number &a, const Number &b) { return a.value == b.value; }
    };
    std::variant<std::monostate, bool, Number, QString, Array, Object> m_value;

    void write(QByteArray &out) const;
};

// A double in its shortest exact form, with ".0" when it is whole ("2.0", "14.17", "1e+21").
QString shortestDouble(double value);

// Text that is not JSON (or nested too deeply to be a design).
class JsonParseException : public AppException {
public:
    explicit JsonParseException(qsizetype offset);
    qsizetype offset() const { return m_offset; }

private:
    qsizetype m_offset;
};

} // namespace tavix::layout
