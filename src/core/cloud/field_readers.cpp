#include "core/cloud/field_readers.h"

#include "core/utils/app_exception.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tavix::cloud {

namespace {

QString numberText(double number) {
    if (std::isnan(number)) {
        return u"NaN"_s;
    }
    if (std::isinf(number)) {
        return number > 0 ? u"Infinity"_s : u"-Infinity"_s;
    }
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

QString arrayText(const DocumentArray &array) {
    QStringList parts;
    for (const DocumentValue &element : array) {
        parts << fieldString(element);
    }
    return u'[' + parts.join(u", "_s) + u']';
}

QString mapText(const DocumentFields &map) {
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        parts << it.key() + u": "_s + fieldString(it.value());
    }
    return u'{' + parts.join(u", "_s) + u'}';
}

} // namespace

const DocumentValue &fieldOf(const DocumentFields &map, const QString &key) {
    static const DocumentValue null;
    const auto it = map.constFind(key);
    return it == map.cend() ? null : it.value();
}

QString fieldString(const DocumentValue &value) {
    switch (value.type()) {
    case DocumentValue::Type::Null:
        return {};
    case DocumentValue::Type::Boolean:
        return value.boolean() ? u"true"_s : u"false"_s;
    case DocumentValue::Type::Integer:
        return QString::number(value.integer());
    case DocumentValue::Type::Double:
        return numberText(value.real());
    case DocumentValue::Type::Timestamp:
        return cloudTimeText(value.timestamp().toDateTime());
    case DocumentValue::Type::String:
        return value.string();
    case DocumentValue::Type::Bytes:
        return QString::fromLatin1(value.bytes().toBase64());
    case DocumentValue::Type::Reference:
        return value.reference();
    case DocumentValue::Type::GeoPoint:
        return numberText(value.geoPoint().latitude) + u", "_s + numberText(value.geoPoint().longitude);
    case DocumentValue::Type::Array:
        return arrayText(value.array());
    case DocumentValue::Type::Map:
        return mapText(value.map());
    }
    return {};
}

QString fieldStringOr(const DocumentValue &value, const QString &fallback) {
    const QString text = fieldString(value);
    return text.isEmpty() ? fallback : text;
}

bool fieldBool(const DocumentValue &value, bool fallback) {
    if (value.isBoolean()) {
        return value.boolean();
    }
    if (value.isNumber()) {
        return value.number() != 0;
    }
    if (value.isString()) {
        const QString text = value.string().trimmed().toLower();
        if (text == u"true"_s || text == u"1"_s || text == u"yes"_s) {
            return true;
        }
        if (text == u"false"_s || text == u"0"_s || text == u"no"_s) {
            return false;
        }
    }
    return fallback;
}

double fieldNum(const DocumentValue &value, double fallback) {
    if (value.isNumber()) {
        return value.number();
    }
    if (value.isString()) {
        static const QRegularExpression decimal(u"^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"_s);
        const QString text = value.string().trimmed();
        if (decimal.match(text).hasMatch()) {
            bool ok = false;
            const double number = QLocale::c().toDouble(text, &ok);
            // An overflow reads as infinity, which a whole-number field then refuses.
            return ok ? number : (text.startsWith(u'-') ? -HUGE_VAL : HUGE_VAL);
        }
    }
    return fallback;
}

int fieldWhole(const DocumentValue &value, int fallback) {
    if (value.isInteger()) {
        return int(std::clamp<qint64>(value.integer(), std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()));
    }
    const double number = fieldNum(value, fallback);
    if (!std::isfinite(number)) {
        throw FormatError(u"قيمة عددية غير صالحة في بيانات السحابة"_s);
    }
    return int(std::clamp(std::trunc(number), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

std::optional<QDateTime> parseTime(const DocumentValue &value) {
    if (value.isTimestamp()) {
        return value.timestamp().toDateTime().toLocalTime();
    }
    if (!value.isString()) {
        return std::nullopt;
    }
    // ISO-8601 as other clients write it: a blank instead of "T", and more than three digits of
    // a second (microseconds), which a date-time here does not keep.
    static const QRegularExpression longFraction(u"(\\.\\d{3})\\d+"_s);
    QString text = value.string().trimmed();
    if (text.size() > 10 && text.at(10) == u' ') {
        text[10] = u'T';
    }
    text.replace(longFraction, u"\\1"_s);
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed.toLocalTime();
}

QString cloudTimeText(const QDateTime &time) {
    return time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
}

DocumentValue cloudTimeValue(const std::optional<QDateTime> &time) {
    return time ? DocumentValue(cloudTimeText(*time)) : DocumentValue();
}

} // namespace tavix::cloud
