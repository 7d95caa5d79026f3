#include "core/routers/router_scope.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace tavix::routers {

namespace {
// "?, ?, …" with one placeholder per router-specific key.
QString scopedPlaceholders() {
    QStringList marks;
    for (qsizetype i = 0; i < RouterScope::scopedKeys().size(); ++i) {
        marks.append(u"?"_s);
    }
    return marks.join(u", "_s);
}

db::SqlArgs scopedArgs() {
    db::SqlArgs args;
    for (const QString &key : RouterScope::scopedKeys()) {
        args.append(key);
    }
    return args;
}

// The primary router's own value of a key, else the global one, else empty; trimmed. A blank row
// of the primary router does not fall through to the global table.
QCoro::Task<QString> primaryOrGlobal(db::Executor db, QString key) {
    std::optional<db::Row> own = co_await db.queryFirst(
        u"SELECT value FROM router_settings WHERE router_id = ? AND key = ?"_s, RouterScope::primaryId, key);
    if (own) {
        co_return own->text(u"value").trimmed();
    }
    std::optional<db::Row> global =
        co_await db.queryFirst(u"SELECT value FROM settings WHERE key = ?"_s, key);
    co_return global ? global->text(u"value").trimmed() : QString();
}
} // namespace

const QStringList &RouterScope::scopedKeys() {
    static const QStringList keys{
        u"router.host"_s,           u"router.user"_s,
        u"router.password"_s,       u"router.tls"_s,
        u"router.certSha256"_s,     u"router.apiCertSha256"_s,
        u"router.connectionMode"_s, u"router.apiPort"_s,
        u"router.detectedMode"_s,   u"network.name"_s,
        u"network.phone"_s,         u"network.login_url"_s,
        u"finance.currency"_s,      u"ids.card_prefix"_s,
        u"cards.defaultTimeMode"_s, u"cards.profileConfig"_s,
        u"cards.routerScripts"_s,   u"hotspot.htmlDir"_s,
        u"hotspot.htmlDirManual"_s,
    };
    return keys;
}

bool RouterScope::isScoped(QStringView key) {
    return scopedKeys().contains(key);
}

QCoro::Task<QString> RouterScope::resolveActiveId(db::Executor db) {
    std::optional<db::Row> stored =
        co_await db.queryFirst(u"SELECT value FROM settings WHERE key = ?"_s, activeRouterKey);
    if (stored) {
        std::optional<db::Row> exists =
            co_await db.queryFirst(u"SELECT id FROM routers WHERE id = ?"_s, stored->text(u"value"));
        if (exists) {
            co_return exists->text(u"id");
        }
    }
    std::optional<db::Row> first = co_await db.queryFirst(
        u"SELECT id FROM routers ORDER BY sort_order ASC, created_at ASC, id ASC LIMIT 1"_s);
    if (first) {
        co_return first->text(u"id");
    }
    co_await ensurePrimary(db);
    co_return primaryId;
}

QCoro::Task<bool> RouterScope::ensurePrimary(db::Executor db) {
    if (co_await db.queryFirst(u"SELECT id FROM routers WHERE id = ?"_s, primaryId)) {
        co_return false;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QString name = co_await primaryOrGlobal(db, u"network.name"_s);
    if (name.isEmpty()) {
        name = co_await primaryOrGlobal(db, u"router.host"_s);
    }
    if (name.isEmpty()) {
        name = primaryDefaultName;
    }
    co_await db.execute(u"INSERT OR IGNORE INTO routers(id, name, sort_order, created_at, updated_at) "
                        "VALUES(?, ?, 0, ?, ?)"_s,
                        primaryId, name, now, now);
    co_return true;
}

QCoro::Task<> RouterScope::createTables(db::Executor db) {
    co_await db.execute(u"CREATE TABLE IF NOT EXISTS routers ("
                        "id TEXT PRIMARY KEY, "
                        "name TEXT NOT NULL, "
                        "sort_order INTEGER NOT NULL DEFAULT 0, "
                        "created_at INTEGER NOT NULL, "
                        "updated_at INTEGER NOT NULL)"_s);
    co_await db.execute(u"CREATE TABLE IF NOT EXISTS router_settings ("
                        "router_id TEXT NOT NULL REFERENCES routers(id) ON DELETE CASCADE, "
                        "key TEXT NOT NULL, "
                        "value TEXT NOT NULL, "
                        "PRIMARY KEY (router_id, key))"_s);
}

QCoro::Task<> RouterScope::moveLegacySettings(db::Executor db) {
    const QString in = scopedPlaceholders();
    db::SqlArgs copyArgs{primaryId};
    copyArgs.append(scopedArgs());
    co_await db.execute(u"INSERT OR IGNORE INTO router_settings(router_id, key, value) "
                        "SELECT ?, key, value FROM settings WHERE key IN ("_s +
                            in + u")"_s,
                        copyArgs);
    co_await db.execute(u"DELETE FROM settings WHERE key IN ("_s + in + u")"_s, scopedArgs());
}

QCoro::Task<std::optional<QString>> RouterScope::nameOf(db::Executor db, QString routerId) {
    std::optional<db::Row> row = co_await db.queryFirst(u"SELECT name FROM routers WHERE id = ?"_s, routerId);
    co_return row ? std::optional<QString>(row->text(u"name")) : std::nullopt;
}

QString RouterScope::secretKey(QStringView routerId) {
    if (routerId == primaryId) {
        return u"router.password"_s;
    }
    return u"router.password."_s + routerId.toString();
}

} // namespace tavix::routers
