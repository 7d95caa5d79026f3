#pragma once

// Reading and writing the column values of the vault tables: times are whole milliseconds since
// the Unix epoch, booleans 1 or 0, and a value may come back from SQLite as an integer or a real.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tavix::cards {

// A row to write: column names with their values, in the table's column order.
using RowValues = QList<QPair<QString, QVariant>>;

namespace record_values {

// A required column; throws AppException naming the table and column when it is missing or null.
QVariant required(const QVariantMap &row, const QString &column, const QString &table);
QString requiredText(const QVariantMap &row, const QString &column, const QString &table);
qint64 requiredInteger(const QVariantMap &row, const QString &column, const QString &table);
QDateTime requiredTime(const QVariantMap &row, const QString &column, const QString &table);

bool isNull(const QVariantMap &row, const QString &column);
QString textOrEmpty(const QVariantMap &row, const QString &column);
std::optional<QString> optionalText(const QVariantMap &row, const QString &column);
// Any number, truncated toward zero; absent when null or not a number.
std::optional<qint64> optionalInteger(const QVariantMap &row, const QString &column);
double realOrZero(const QVariantMap &row, const QString &column);
std::optional<double> optionalReal(const QVariantMap &row, const QString &column);
std::optional<QDateTime> optionalTime(const QVariantMap &row, const QString &column);
// True only when the column holds 1.
bool isOne(const QVariantMap &row, const QString &column);

qint64 toMs(const QDateTime &time);
QDateTime fromMs(qint64 ms);
QVariant msOrNull(const std::optional<QDateTime> &time);
QVariant textOrNull(const std::optional<QString> &text);
QVariant integerOrNull(const std::optional<qint64> &value);
QVariant realOrNull(const std::optional<double> &value);

} // namespace record_values
} // namespace tavix::cards
