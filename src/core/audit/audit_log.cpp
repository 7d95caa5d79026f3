/*
 * Writes and reads the audit trail. A constant table maps each AuditAction to its stored value and
 * label. record masks keys that look secret in the details, then inserts a row. recent reads the
 * newest rows back as AuditEvent values. The actor comes from the settings, read through the
 * caller's transaction when one is given, so the lookup and the insert run in that transaction.
 * Both coroutines hold a shared pointer to the log across their awaits. The providers build the
 * log from the database, clock and settings store, and read its last hundred events.
 */
#include "core/audit/audit_log.h"

#include "core/db/app_database.h"
#include "core/settings/settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavix::audit {

namespace {
struct ActionInfo {
    AuditAction action;
    const char16_t *value;
    const char16_t *label;
};

// Indexed by int(action) in auditActionValue and auditActionLabel, so the rows must stay in the
// enum's declaration order.
constexpr ActionInfo actions[] = {
    {AuditAction::batchCreated, u"batch.created", u"إنشاء دفعة"},
    {AuditAction::batchUpdated, u"batch.updated", u"تعديل دفعة"},
    {AuditAction::batchPrinted, u"batch.printed", u"طباعة"},
    {AuditAction::batchReprinted, u"batch.reprinted", u"إعادة طباعة"},
    {AuditAction::batchExported, u"batch.exported", u"تصدير"},
    {AuditAction::batchDeleted, u"batch.deleted", u"حذف دفعة"},
    {AuditAction::cardsSold, u"cards.sold", u"بيع كروت"},
    {AuditAction::cardsCancelled, u"cards.cancelled", u"إلغاء كروت"},
    {AuditAction::cardStatusChanged, u"card.status_changed", u"تغيير حالة كارت"},
    {AuditAction::cardEdited, u"card.edited", u"تعديل كارت أثناء الاستخدام"},
    {AuditAction::resellerCreated, u"reseller.created", u"إضافة موزع"},
    {AuditAction::resellerTopUp, u"reseller.topup", u"شحن رصيد موزع"},
    {AuditAction::resellerUpdated, u"reseller.updated", u"تعديل موزع"},
    {AuditAction::emergencyLockOn, u"admin.emergency_lock.on", u"تفعيل قفل الطوارئ"},
    {AuditAction::emergencyLockOff, u"admin.emergency_lock.off", u"إلغاء قفل الطوارئ"},
    {AuditAction::settingsChanged, u"admin.settings_changed", u"تغيير إعدادات"},
    {AuditAction::routerAction, u"admin.router_action", u"إجراء على الراوتر"},
};

const QString defaultActor = u"admin"_s;
const QString actorKey = u"audit.actor"_s;

bool namesASecret(const QString &key) {
    // Matches anywhere in the key, ignoring case: password, apiSecret, private_key and accessToken
    // all match.
    static const QRegularExpression secret(u"pass|secret|private_?key|token"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    // Case sensitive and anchored at the end: pin, card.pin, user_pin and cardPin match, while
    // pinned and spin do not.
    static const QRegularExpression pin(u"(^|[._-])pin$|[a-z]Pin$"_s);
    return secret.match(key).hasMatch() || pin.match(key).hasMatch();
}

QJsonValue withoutSecrets(const QJsonValue &value);

QJsonObject withoutSecrets(const QJsonObject &object) {
    QJsonObject clean;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A secret key keeps its name, but its whole value, an object or array included, becomes
        // ***; every other value is cleaned recursively.
        clean.insert(it.key(), namesASecret(it.key()) ? QJsonValue(u"***"_s) : withoutSecrets(it.value()));
    }
    return clean;
}

QJsonValue withoutSecrets(const QJsonValue &value) {
    if (value.isObject()) {
        return withoutSecrets(value.toObject());
    }
    if (value.isArray()) {
        QJsonArray clean;
        for (const QJsonValue &item : value.toArray()) {
            clean.append(withoutSecrets(item));
        }
        return clean;
    }
    // Strings, numbers, booleans and null pass through unchanged.
    return value;
}

QCoro::Task<QString> actorIn(db::Transaction txn) {
    const QVariant actor = co_await txn.queryValue(u"SELECT value FROM settings WHERE key = ?"_s, actorKey);
    // A missing row or a NULL value gives the default actor.
    co_return actor.isNull() ? defaultActor : actor.toString();
}
} // namespace

// The action must be a listed enumerator, since it is used directly as an index into the table.
QString auditActionValue(AuditAction action) {
    return QString::fromUtf16(actions[int(action)].value);
}
QString auditActionLabel(AuditAction action) {
    return QString::fromUtf16(actions[int(action)].label);
}

AuditAction auditActionFromValue(const QString &value) {
    for (const ActionInfo &info : actions) {
        if (value == QStringView(info.value)) {
            return info.action;
        }
    }
    // A stored value that is not in the table reads as batchUpdated.
    return AuditAction::batchUpdated;
}

namespace {
std::optional<QJsonObject> detailsObject(const QString &stored) {
    QJsonParseError error;
    const QJsonDocument details = QJsonDocument::fromJson(stored.toUtf8(), &error);
    // Valid JSON that is not an object, such as an array, counts as a failure too.
    if (error.error != QJsonParseError::NoError || !details.isObject()) {
        return std::nullopt;
    }
    return details.object();
}
} // namespace

AuditEvent AuditEvent::fromRow(const db::Row &row) {
    // Strict path: a row whose details are not a JSON object raises FormatError naming the row id.
    if (!detailsObject(row.text(u"details_json"))) {
        throw FormatError(u"تفاصيل سجل التدقيق رقم "_s + row.text(u"id") + u" ليست كائن JSON"_s);
    }
    return fromRowKeepingText(row);
}

AuditEvent AuditEvent::fromRowKeepingText(const db::Row &row) {
    AuditEvent event;
    event.detailsJson = row.text(u"details_json");
    // Lenient path used by recent: keeps the raw text and falls back to an empty object when it
    // does not parse.
    event.details = detailsObject(event.detailsJson).value_or(QJsonObject());
    // The stored time is milliseconds since the epoch, shown in local time.
    event.at = QDateTime::fromMSecsSinceEpoch(row.integer(u"at"), Qt::LocalTime);
    event.actor = row.text(u"actor");
    event.action = auditActionFromValue(row.text(u"action"));
    event.entityType = row.text(u"entity_type");
    event.entityId = row.text(u"entity_id");
    return event;
}

AuditLog::AuditLog(std::shared_ptr<db::Database> db, std::shared_ptr<AppClock> clock,
                   std::shared_ptr<settings::SettingsStore> settings)
    : m_db(std::move(db))
    , m_clock(std::move(clock))
    , m_settings(std::move(settings)) {}

QCoro::Task<> AuditLog::record(AuditAction action, QString entityType, QString entityId, QJsonObject details,
                               std::optional<db::Transaction> txn) {
    // Keeps the log alive across the awaits; this needs the log to be owned by a shared_ptr, as
    // buildAuditLog does.
    auto self = shared_from_this();
    QString actor;
    if (txn) {
        actor = co_await actorIn(*txn);
    } else {
        actor = co_await self->m_settings->getOr(actorKey, defaultActor);
    }
    const QString json =
        QString::fromUtf8(QJsonDocument(withoutSecrets(details)).toJson(QJsonDocument::Compact));
    // With a transaction, the row commits or rolls back together with the caller's work; without
    // one, it goes straight to the database.
    const db::Executor executor = txn ? db::Executor(*txn) : db::Executor(self->m_db);
    co_await executor.execute(
        u"INSERT INTO audit_log(at, actor, action, entity_type, entity_id, details_json) "
        "VALUES(?, ?, ?, ?, ?, ?)"_s,
        self->m_clock->nowMs(), actor, auditActionValue(action), entityType, entityId, json);
}

QCoro::Task<std::vector<AuditEvent>> AuditLog::recent(int limit, std::optional<QString> entityId) {
    auto self = shared_from_this();
    db::Rows rows;
    if (entityId) {
        // Events with the same time are ordered by id descending, so the higher id comes first.
        rows = co_await self->m_db->query(u"SELECT * FROM audit_log WHERE entity_id = ? "
                                          "ORDER BY at DESC, id DESC LIMIT ?"_s,
                                          *entityId, limit);
    } else {
        rows =
            co_await self->m_db->query(u"SELECT * FROM audit_log ORDER BY at DESC, id DESC LIMIT ?"_s, limit);
    }
    std::vector<AuditEvent> events;
    events.reserve(rows.size());
    for (const db::Row &row : rows) {
        events.push_back(AuditEvent::fromRowKeepingText(row));
    }
    co_return events;
}

std::shared_ptr<AuditLog> buildAuditLog(state::Ref &ref) {
    return std::make_shared<AuditLog>(ref.watch(db::dbProvider), ref.watch(appClockProvider),
                                      ref.watch(settings::settingsStoreProvider));
}

QCoro::Task<std::vector<AuditEvent>> buildRecentAudit(state::Ref &ref) {
    // Re-runs whenever the log provider is rebuilt, returning only the latest 100 events.
    return ref.watch(auditLogProvider)->recent(100);
}

} // namespace tavix::audit
