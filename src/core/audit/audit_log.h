#pragma once

#include "core/db/database.h"
#include "core/state/provider_container.h"
#include "core/utils/app_clock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tavix::settings {
class SettingsStore;
}

namespace tavix::audit {

// The audited actions, in their fixed order; stored by their dotted value.
enum class AuditAction {
    batchCreated,
    batchUpdated,
    batchPrinted,
    batchReprinted,
    batchExported,
    batchDeleted,
    cardsSold,
    cardsCancelled,
    cardStatusChanged,
    cardEdited,
    resellerCreated,
    resellerTopUp,
    resellerUpdated,
    emergencyLockOn,
    emergencyLockOff,
    settingsChanged,
    routerAction,
};

QString auditActionValue(AuditAction action);
QString auditActionLabel(AuditAction action);
// The action stored as `value`; any other text reads as batchUpdated.
AuditAction auditActionFromValue(const QString &value);

// One record as read back.
struct AuditEvent {
    QDateTime at; // local time
    QString actor;
    AuditAction action = AuditAction::batchUpdated;
    QString entityType;
    QString entityId;
    QJsonObject details;
    // The details as stored, for a record whose stored text is not a JSON object.
    QString detailsJson;

    // Throws FormatError when the stored details are not a JSON object.
    static AuditEvent fromRow(const db::Row &row);
    // The same, but a record whose details are not a JSON object keeps them only as stored text
    // (empty `details`), so one damaged record does not hide the others.
    static AuditEvent fromRowKeepingText(const db::Row &row);
};

// The audit trail: one record for every change to a router, cards, batches, money records or
// settings. Records are only ever added. Details never carry a secret: values under keys that
// name a password, secret, private key or token are replaced before the record is written.
class AuditLog : public std::enable_shared_from_this<AuditLog> {
public:
    AuditLog(std::shared_ptr<db::Database> db, std::shared_ptr<AppClock> clock,
             std::shared_ptr<settings::SettingsStore> settings);

    // With `txn`, the record is written inside the caller's transaction and is committed or
    // rolled back with the change it describes.
    QCoro::Task<> record(AuditAction action, QString entityType, QString entityId = {},
                         QJsonObject details = {}, std::optional<db::Transaction> txn = std::nullopt);
    // The latest records, newest first (same moment: last written first), optionally of one entity;
    // a record with damaged details is read with its stored text.
    QCoro::Task<std::vector<AuditEvent>> recent(int limit, std::optional<QString> entityId = std::nullopt);

private:
    std::shared_ptr<db::Database> m_db;
    std::shared_ptr<AppClock> m_clock;
    std::shared_ptr<settings::SettingsStore> m_settings;
};

std::shared_ptr<AuditLog> buildAuditLog(state::Ref &ref);
QCoro::Task<std::vector<AuditEvent>> buildRecentAudit(state::Ref &ref);

inline const state::Provider<std::shared_ptr<AuditLog>> auditLogProvider{QStringLiteral("auditLog"),
                                                                         buildAuditLog};
// The latest 100 records, for the audit screen.
inline const state::AsyncProvider<std::vector<AuditEvent>> recentAuditProvider{QStringLiteral("recentAudit"),
                                                                               buildRecentAudit};

} // namespace tavix::audit
