#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace tavix::db {

// One result row. Values are QVariants: a null QVariant for NULL, qint64 for INTEGER, double for
// REAL, QString for TEXT and QByteArray for BLOB. The column names are shared by every row of
// one result.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> columns, QVariantList values)
        : m_columns(std::move(columns))
        , m_values(std::move(values)) {}

    int size() const { return int(m_values.size()); }
    QStringList columns() const { return m_columns ? *m_columns : QStringList(); }
    const QVariantList &values() const { return m_values; }
    QVariant at(int index) const { return index >= 0 && index < size() ? m_values[index] : QVariant(); }

    bool contains(QStringView column) const { return indexOf(column) >= 0; }
    // The value of a column; a null value when the row has no such column.
    QVariant value(QStringView column) const { return at(indexOf(column)); }
    bool isNull(QStringView column) const { return value(column).isNull(); }
    QString text(QStringView column) const { return value(column).toString(); }
    qint64 integer(QStringView column) const { return value(column).toLongLong(); }
    double real(QStringView column) const { return value(column).toDouble(); }
    std::optional<qint64> optInteger(QStringView column) const {
        const QVariant v = value(column);
        return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
    }
    std::optional<QString> optText(QStringView column) const {
        const QVariant v = value(column);
        return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
    }

private:
    int indexOf(QStringView column) const { return m_columns ? int(m_columns->indexOf(column)) : -1; }

    std::shared_ptr<const QStringList> m_columns;
    QVariantList m_values;
};

using Rows = std::vector<Row>;

} // namespace tavix::db
