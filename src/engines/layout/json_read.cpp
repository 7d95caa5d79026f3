#include "engines/layout/json_read.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::layout {

namespace {

const JsonValue *present(const JsonValue &object, QStringView key) {
    const JsonValue *value = object.find(key);
    return (value && !value->isNull()) ? value : nullptr;
}

[[noreturn]] void wrongType(QStringView key, QString expected) {
    throw JsonTypeException(key.toString(), std::move(expected));
}

} // namespace

JsonTypeException::JsonTypeException(QString key, QString expected)
    : AppException(u"التصميم المحفوظ غير صالح: القيمة \"%1\" يجب أن تكون %2"_s.arg(key, expected))
    , m_key(std::move(key)) {}

std::optional<QString> readString(const JsonValue &object, QStringView key) {
    const JsonValue *value = present(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->isString()) {
        wrongType(key, u"نصاً"_s);
    }
    return value->toString();
}

std::optional<double> readNumber(const JsonValue &object, QStringView key) {
    const JsonValue *value = present(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->isNumber()) {
        wrongType(key, u"رقماً"_s);
    }
    return value->toDouble();
}

std::optional<bool> readBool(const JsonValue &object, QStringView key) {
    const JsonValue *value = present(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->isBool()) {
        wrongType(key, u"نعم أو لا"_s);
    }
    return value->toBool();
}

const JsonValue *readObject(const JsonValue &object, QStringView key) {
    const JsonValue *value = present(object, key);
    if (value && !value->isObject()) {
        wrongType(key, u"كائناً"_s);
    }
    return value;
}

const JsonValue *readArray(const JsonValue &object, QStringView key) {
    const JsonValue *value = present(object, key);
    if (value && !value->isArray()) {
        wrongType(key, u"قائمة"_s);
    }
    return value;
}

void requireObject(const JsonValue &value, QStringView what) {
    if (!value.isObject()) {
        wrongType(what, u"كائناً"_s);
    }
}

double finiteInRange(std::optional<double> value, double fallback, double low, double high) {
    if (!value || !std::isfinite(*value)) {
        return fallback;
    }
    return std::clamp(*value, low, high);
}

int wholeInRange(std::optional<double> value, int fallback, int low, int high) {
    if (!value || !std::isfinite(*value)) {
        return fallback;
    }
    return static_cast<int>(std::clamp(std::trunc(*value), double(low), double(high)));
}

} // namespace tavix::layout
