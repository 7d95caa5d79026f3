#include "core/settings/scope_move.h"

#include "core/routers/router_scope.h"
#include "core/settings/settings_store.h"

using namespace Qt::StringLiterals;

namespace tavix::settings {

QCoro::Task<> adoptGlobalSetting(std::shared_ptr<db::Database> db, std::shared_ptr<SettingsStore> store,
                                 QString key) {
    if (!routers::RouterScope::isScoped(key)) {
        co_return;
    }
    const std::optional<db::Row> global = co_await db->queryFirst(u"SELECT value FROM settings WHERE key = ?"_s, key);
    if (!global) {
        co_return;
    }
    store->ensureWritable(key);
    const QString router = co_await store->routerId();
    auto moving = db->transaction([router, key](db::Transaction txn) -> QCoro::Task<> {
        co_await txn.execute(u"INSERT OR IGNORE INTO router_settings(router_id, key, value) "
                             "SELECT ?, key, value FROM settings WHERE key = ?"_s,
                             router, key);
        co_await txn.execute(u"DELETE FROM settings WHERE key = ?"_s, key);
    });
    co_await std::move(moving);
}

} // namespace tavix::settings
