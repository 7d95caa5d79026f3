#include "features/vault/rows_model.h"

using namespace Qt::StringLiterals;

namespace tavix::vault {

RowsModel::RowsModel(QList<QByteArray> roles, QObject *parent)
    : QAbstractListModel(parent),
      m_roles(std::move(roles)) {
    if (!m_roles.contains("key")) {
        m_roles.prepend("key");
    }
}

void RowsModel::setRows(QList<QVariantMap> rows) {
    bool sameKeys = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i) {
        sameKeys = rows[i].value(u"key"_s) == m_rows[i].value(u"key"_s);
    }
    if (sameKeys) {
        if (rows == m_rows) {
            return;
        }
        m_rows = std::move(rows);
        if (!m_rows.isEmpty()) {
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        }
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_rowOfKey.clear();
    m_rowOfKey.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        m_rowOfKey.insert(m_rows[i].value(u"key"_s).toString(), int(i));
    }
    endResetModel();
    Q_EMIT countChanged();
}

int RowsModel::roleOf(const QString &field) const {
    const qsizetype at = m_roles.indexOf(field.toLatin1());
    return at < 0 ? -1 : Qt::UserRole + 1 + int(at);
}

void RowsModel::setValue(const QString &key, const QString &field, const QVariant &value) {
    const int row = m_rowOfKey.value(key, -1);
    if (row < 0 || m_rows[row].value(field) == value) {
        return;
    }
    m_rows[row].insert(field, value);
    const int role = roleOf(field);
    Q_EMIT dataChanged(index(row), index(row), role < 0 ? QList<int>() : QList<int>{role});
}

void RowsModel::setValues(const QString &field,
                          const std::function<QVariant(const QVariantMap &row)> &valueOf) {
    int first = -1;
    int last = -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        QVariant value = valueOf(m_rows[i]);
        const auto it = m_rows[i].constFind(field);
        if (it != m_rows[i].cend() && *it == value) {
            continue;
        }
        m_rows[i].insert(field, std::move(value));
        first = first < 0 ? int(i) : first;
        last = int(i);
    }
    if (first >= 0) {
        const int role = roleOf(field);
        Q_EMIT dataChanged(index(first), index(last), role < 0 ? QList<int>() : QList<int>{role});
    }
}

int RowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant RowsModel::data(const QModelIndex &index, int role) const {
    const int at = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= m_rows.size() || at < 0 || at >= m_roles.size()) {
        return {};
    }
    return m_rows[index.row()].value(QString::fromLatin1(m_roles[at]));
}

QHash<int, QByteArray> RowsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (qsizetype i = 0; i < m_roles.size(); ++i) {
        names.insert(Qt::UserRole + 1 + int(i), m_roles[i]);
    }
    return names;
}

} // namespace tavix::vault
