/*
 * Reads typed values out of a result row held as a QVariantMap, and builds the typed QVariants
 * written back. A missing key, a null value and an invalid value are all treated as absent. The
 * required readers throw AppException naming the table and column, while the optional readers
 * return nullopt and the fallback readers return empty or 0. Every number passes through one
 * parser that rejects non-numeric and non-finite values. Times are epoch milliseconds in both
 * directions.
 */
#include "domain/cards/record_values.h"

#include "core/utils/app_exception.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::cards::record_values {

namespace {
// The ok flag catches text such as "abc". The finiteness check stops infinity and NaN from ever
// reaching a qint64 cast, so "3.5" gives 3.5 and "inf" gives nullopt.
std::optional<double> number(const QVariant &value) {
    if (value.isNull() || !value.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
        return std::nullopt;
    }
    return d;
}
} // namespace

// An absent key counts as null, the same as a stored NULL.
bool isNull(const QVariantMap &row, const QString &column) {
    auto it = row.constFind(column);
    return it == row.constEnd() || it->isNull() || !it->isValid();
}

QVariant required(const QVariantMap &row, const QString &column, const QString &table) {
    if (isNull(row, column)) {
        throw AppException(u"سجل غير صالح في الجدول "_s + table + u": العمود "_s + column + u" مفقود"_s);
    }
    return row.value(column);
}

QString requiredText(const QVariantMap &row, const QString &column, const QString &table) {
    return required(row, column, table).toString();
}

// Reports the two failures separately, a missing column versus a non-numeric one. Truncation is
// toward zero, so -2.7 becomes -2.
qint64 requiredInteger(const QVariantMap &row, const QString &column, const QString &table) {
    const std::optional<double> n = number(required(row, column, table));
    if (!n) {
        throw AppException(u"سجل غير صالح في الجدول "_s + table + u": العمود "_s + column + u" ليس رقمًا"_s);
    }
    return qint64(std::trunc(*n));
}

// Fractional milliseconds are dropped: 1000.9 becomes fromMs(1000).
QDateTime requiredTime(const QVariantMap &row, const QString &column, const QString &table) {
    return fromMs(requiredInteger(row, column, table));
}

QString textOrEmpty(const QVariantMap &row, const QString &column) {
    return isNull(row, column) ? QString() : row.value(column).toString();
}

std::optional<QString> optionalText(const QVariantMap &row, const QString &column) {
    if (isNull(row, column)) {
        return std::nullopt;
    }
    return row.value(column).toString();
}

// Unlike requiredInteger, a non-numeric value gives nullopt instead of throwing. A missing key
// yields an invalid variant, which number also maps to nullopt.
std::optional<qint64> optionalInteger(const QVariantMap &row, const QString &column) {
    const std::optional<double> n = number(row.value(column));
    if (!n) {
        return std::nullopt;
    }
    return qint64(std::trunc(*n));
}

double realOrZero(const QVariantMap &row, const QString &column) { return optionalReal(row, column).value_or(0.0); }

std::optional<double> optionalReal(const QVariantMap &row, const QString &column) { return number(row.value(column)); }

// A stored text timestamp that does not parse as a number gives nullopt, not a parsed time.
std::optional<QDateTime> optionalTime(const QVariantMap &row, const QString &column) {
    const std::optional<qint64> ms = optionalInteger(row, column);
    if (!ms) {
        return std::nullopt;
    }
    return fromMs(*ms);
}

bool isOne(const QVariantMap &row, const QString &column) {
    const std::optional<double> n = number(row.value(column));
    return n && *n == 1.0;
}

qint64 toMs(const QDateTime &time) { return time.toMSecsSinceEpoch(); }
// fromMSecsSinceEpoch returns a local-time QDateTime, which is why callers convert zones only for
// display.
QDateTime fromMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

// QVariant(QMetaType) builds a null variant of that type, so isNull holds and the bound parameter
// keeps its type.
QVariant msOrNull(const std::optional<QDateTime> &time) {
    return time ? QVariant(toMs(*time)) : QVariant(QMetaType::fromType<qint64>());
}
QVariant textOrNull(const std::optional<QString> &text) {
    return text ? QVariant(*text) : QVariant(QMetaType::fromType<QString>());
}
QVariant integerOrNull(const std::optional<qint64> &value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<qint64>());
}
QVariant realOrNull(const std::optional<double> &value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

} // namespace tavix::cards::record_values
