#pragma once

#include "features/audit_log/audit_entry.h"

#include <QAbstractListModel>
#include <vector>

namespace tavix::audit_log {

// The rows of the audit screen, newest first as the source gives them.
class AuditLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, LinesRole };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(std::vector<AuditEntry> entries);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<AuditEntry> m_entries;
};

} // namespace tavix::audit_log
