#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

namespace tavix::audit_log {

// One record of the audit trail as the audit screen lists it.
struct AuditEntry {
    QDateTime at; // local date and time
    QString actor;
    QString actionLabel; // the Arabic label of the audited action
    QString entityType;
    QString entityId;    // empty when the record concerns no single entity
    QString detailsJson; // the stored details, "{}" when there are none
};

// The first line of a row: label " — " entity type, and " " entity id when there is one.
QString entryTitle(const AuditEntry &entry);
// The second line: date and time " • " actor, and the details on a line of their own when the
// record has any. Details that are not a JSON object are shown as their stored text.
QString entrySubtitle(const AuditEntry &entry);
// The details written as {key: value, …}; empty when there are none.
QString detailsText(const QString &detailsJson);
// A JSON value in its plain text form: texts without quotes, maps and lists written the same way.
QString plainJson(const QJsonValue &value);

} // namespace tavix::audit_log
