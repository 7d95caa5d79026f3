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
    endResetModel();
    Q_EMIT countChanged();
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
