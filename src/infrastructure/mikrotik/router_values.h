#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace tavix::mikrotik {

// One reply row: RouterOS attribute names to values. Values over the API are text; REST
// replies carry JSON values (text, numbers, booleans). An absent attribute is an invalid QVariant.
using RouterRow = QVariantMap;
// A row of plain texts, as the raw command operation returns it.
using TextRow = QMap<QString, QString>;

// The only readers of reply values: absent or malformed values give the defaults, never an error.
struct RouterValues {
    // The value's text form; empty when absent.
    static QString str(const QVariant &value);
    // True for the boolean true and for the texts "true" and "yes"; false for anything else.
    static bool toBool(const QVariant &value);
    // The text read as a decimal integer with optional sign; 0 when absent or not an integer.
    static qint64 toInt(const QVariant &value);
    // The text read as a decimal integer, or none.
    static std::optional<qint64> tryInt(const QVariant &value);
};

RouterRow toRouterRow(const TextRow &row);

// RouterValues::str of one attribute of a row.
inline QString rowText(const RouterRow &row, const QString &key) {
    return RouterValues::str(row.value(key));
}

} // namespace tavix::mikrotik
