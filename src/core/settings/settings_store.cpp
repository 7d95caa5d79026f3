#include "core/settings/settings_store.h"

#include "core/db/app_database.h"
#include "core/routers/active_router.h"
#include "core/routers/router_scope.h"
#include "core/utils/tasks.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tavix::settings {

using routers::RouterScope;

namespace {
QCoro::Task<> startRouterId(SharedTask<QString> routerId) {
    try {
        co_await routerId.get();
    } catch (...) {
        // Reported to the store's readers.
    }
}

bool guestWritable(const QString &key) {
    return key == u"device.theme_mode" || key == u"device.onboarding_done";
}
} // namespace

SettingsStore::SettingsStore(std::shared_ptr<db::Database> db, std::shared_ptr<security::GuestGuard> guard,
                             std::optional<SharedTask<QString>> routerId)
    : m_db(std::move(db))
    , m_guard(guard ? std::move(guard) : security::GuestGuard::never())
    , m_routerId(std::move(routerId)) {}

std::shared_ptr<SettingsStore> SettingsStore::create(std::shared_ptr<db::Database> db,
                                                     std::shared_ptr<security::GuestGuard> guard,
                                                     std::optional<SharedTask<QString>> routerId) {
    return std::shared_ptr<SettingsStore>(
        new SettingsStore(std::move(db), std::move(guard), std::move(routerId)));
}

std::shared_ptr<SettingsStore> SettingsStore::forRouter(std::shared_ptr<db::Database> db, QString routerId) {
    return create(std::move(db), nullptr,
                  SharedTask<QString>([routerId]() -> QCoro::Task<QString> { co_return routerId; }));
}

SharedTask<QString> SettingsStore::routerTask() {
    if (!m_routerId) {
        // Concurrent first calls share this one resolution.
        m_routerId.emplace([db = m_db] { return RouterScope::resolveActiveId(db); });
    }
    return *m_routerId;
}

QCoro::Task<QString> SettingsStore::routerId() {
    return routerTask().get();
}

QCoro::Task<std::optional<QString>> SettingsStore::get(QString key) {
    auto self = shared_from_this();
    std::optional<db::Row> row;
    if (RouterScope::isScoped(key)) {
        const QString router = co_await self->routerId();
        row = co_await self->m_db->queryFirst(
            u"SELECT value FROM router_settings WHERE router_id = ? AND key = ?"_s, router, key);
    } else {
        row = co_await self->m_db->queryFirst(u"SELECT value FROM settings WHERE key = ?"_s, key);
    }
    co_return row ? std::optional<QString>(row->text(u"value")) : std::nullopt;
}

QCoro::Task<QString> SettingsStore::getOr(QString key, QString fallback) {
    auto self = shared_from_this();
    const std::optional<QString> value = co_await self->get(std::move(key));
    co_return value.value_or(fallback);
}

QCoro::Task<bool> SettingsStore::getBool(QString key, bool fallback) {
    auto self = shared_from_this();
    const std::optional<QString> value = co_await self->get(std::move(key));
    co_return value ? *value == u"1" : fallback;
}

void SettingsStore::ensureWritable(const QString &key) const {
    if (!guestWritable(key)) {
        m_guard->ensureNotGuest(writeAction);
    }
}

QCoro::Task<> SettingsStore::set(QString key, QString value) {
    auto self = shared_from_this();
    self->ensureWritable(key);
    if (RouterScope::isScoped(key)) {
        const QString router = co_await self->routerId();
        co_await self->m_db->execute(
            u"INSERT OR REPLACE INTO router_settings(router_id, key, value) VALUES(?, ?, ?)"_s, router, key,
            value);
    } else {
        co_await self->m_db->execute(u"INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)"_s, key,
                                     value);
    }
}

QCoro::Task<> SettingsStore::setBool(QString key, bool value) {
    return set(std::move(key), value ? u"1"_s : u"0"_s);
}

QCoro::Task<> SettingsStore::remove(QString key) {
    auto self = shared_from_this();
    self->ensureWritable(key);
    if (RouterScope::isScoped(key)) {
        const QString router = co_await self->routerId();
        co_await self->m_db->execute(u"DELETE FROM router_settings WHERE router_id = ? AND key = ?"_s, router,
                                     key);
    } else {
        co_await self->m_db->execute(u"DELETE FROM settings WHERE key = ?"_s, key);
    }
}

QCoro::Task<std::map<QString, QString>> SettingsStore::all() {
    auto self = shared_from_this();
    std::map<QString, QString> values;
    const db::Rows global = co_await self->m_db->query(u"SELECT key, value FROM settings"_s);
    for (const db::Row &row : global) {
        if (!RouterScope::isScoped(row.text(u"key"))) {
            values[row.text(u"key")] = row.text(u"value");
        }
    }
    const QString router = co_await self->routerId();
    const db::Rows own =
        co_await self->m_db->query(u"SELECT key, value FROM router_settings WHERE router_id = ?"_s, router);
    for (const db::Row &row : own) {
        values[row.text(u"key")] = row.text(u"value");
    }
    co_return values;
}

QCoro::Task<NetworkIdentity> NetworkIdentity::read(std::shared_ptr<SettingsStore> store) {
    NetworkIdentity identity;
    identity.networkName = co_await store->getOr(u"network.name"_s, identity.networkName);
    identity.phone = co_await store->getOr(u"network.phone"_s, identity.phone);
    identity.loginUrl = co_await store->getOr(u"network.login_url"_s, identity.loginUrl);
    identity.currency = co_await store->getOr(u"finance.currency"_s, identity.currency);
    identity.cardPrefix = co_await store->getOr(u"ids.card_prefix"_s, identity.cardPrefix);
    co_return identity;
}

std::shared_ptr<SettingsStore> buildSettingsStore(state::Ref &ref) {
    const std::shared_ptr<db::Database> &db = ref.watch(db::dbProvider);
    const std::shared_ptr<security::GuestGuard> &guard = ref.watch(security::guestGuardProvider);
    ref.watch(routers::activeRouterIdProvider);
    QPointer<state::ProviderContainer> container(&ref.container());
    SharedTask<QString> routerId([container]() -> QCoro::Task<QString> {
        if (!container) {
            throw StateError(u"انتهى عمل التطبيق"_s);
        }
        return container->future(routers::activeRouterIdProvider);
    });
    // Started now, so the store keeps the router that is active while it is built.
    spawn(startRouterId(routerId), u"settings store router"_s);
    return SettingsStore::create(db, guard, std::move(routerId));
}

QCoro::Task<NetworkIdentity> buildNetworkIdentity(state::Ref &ref) {
    return NetworkIdentity::read(ref.watch(settingsStoreProvider));
}

} // namespace tavix::settings
