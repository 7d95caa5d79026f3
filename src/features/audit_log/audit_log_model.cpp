#include "features/audit_log/audit_log_model.h"

namespace tavix::audit_log {

void AuditLogModel::setEntries(std::vector<AuditEntry> entries) {
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int AuditLogModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant AuditLogModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const AuditEntry &entry = m_entries[size_t(index.row())];
    switch (role) {
    case TitleRole:
    case Qt::DisplayRole:
        return entryTitle(entry);
    case SubtitleRole: {
        // The details line reads left to right, as written, inside the right-to-left row.
        QString subtitle = entrySubtitle(entry);
        const qsizetype lineBreak = subtitle.indexOf(u'\n');
        if (lineBreak >= 0) {
            subtitle =
                subtitle.left(lineBreak + 1) + QChar(0x2066) + subtitle.mid(lineBreak + 1) + QChar(0x2069);
        }
        return subtitle;
    }
    case LinesRole:
        return detailsText(entry.detailsJson).isEmpty() ? 2 : 3;
    default:
        return {};
    }
}

QHash<int, QByteArray> AuditLogModel::roleNames() const {
    return {{TitleRole, "title"}, {SubtitleRole, "subtitle"}, {LinesRole, "lines"}};
}

} // namespace tavix::audit_log
