#pragma once

#include "core/db/database.h"
#include "core/security/guest_guard.h"
#include "core/state/provider_container.h"
#include "core/utils/shared_task.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace tavix::settings {

// Text settings under dotted keys. Every store is bound to one router: a router-specific key
// (RouterScope::isScoped) is read and written in that router's rows of `router_settings`, every
// other key in `settings`; there is no fallback between the two. Writes are refused to guests,
// except the theme mode and the onboarding flag.
class SettingsStore : public std::enable_shared_from_this<SettingsStore> {
public:
    static inline const QString writeAction = QStringLiteral("حفظ الإعدادات");

    // `routerId` is the store's router once known; without one, the first call that needs it
    // resolves the active router and the store keeps that result. Without a guard, nothing is
    // refused.
    static std::shared_ptr<SettingsStore> create(std::shared_ptr<db::Database> db,
                                                 std::shared_ptr<security::GuestGuard> guard = nullptr,
                                                 std::optional<SharedTask<QString>> routerId = std::nullopt);
    // A store of the given router with the guard that never refuses (background work on
    // another router's settings).
    static std::shared_ptr<SettingsStore> forRouter(std::shared_ptr<db::Database> db, QString routerId);

    QCoro::Task<QString> routerId();
    QCoro::Task<std::optional<QString>> get(QString key);
    QCoro::Task<QString> getOr(QString key, QString fallback);
    // `fallback` when absent; otherwise true exactly when the stored text is "1".
    QCoro::Task<bool> getBool(QString key, bool fallback = false);
    QCoro::Task<> set(QString key, QString value);
    QCoro::Task<> setBool(QString key, bool value);
    QCoro::Task<> remove(QString key);
    // The global settings, then the store router's own, which win on equal keys.
    QCoro::Task<std::map<QString, QString>> all();

    bool guestMode() const { return m_guard->isGuest(); }
    // Throws GuestModeException for a guest, unless the key is one a guest may write.
    void ensureWritable(const QString &key) const;

private:
    SettingsStore(std::shared_ptr<db::Database> db, std::shared_ptr<security::GuestGuard> guard,
                  std::optional<SharedTask<QString>> routerId);
    SharedTask<QString> routerTask();

    std::shared_ptr<db::Database> m_db;
    std::shared_ptr<security::GuestGuard> m_guard;
    std::optional<SharedTask<QString>> m_routerId;
};

// The identity settings of the active router, with their defaults (also what readers fall back
// to when the settings cannot be read).
struct NetworkIdentity {
    QString networkName;
    QString phone;
    QString loginUrl;
    QString currency = QStringLiteral("ج");
    QString cardPrefix = QStringLiteral("MO");

    static QCoro::Task<NetworkIdentity> read(std::shared_ptr<SettingsStore> store);
    bool operator==(const NetworkIdentity &) const = default;
};

std::shared_ptr<SettingsStore> buildSettingsStore(state::Ref &ref);
QCoro::Task<NetworkIdentity> buildNetworkIdentity(state::Ref &ref);

// The application's store: rebuilt with the database handle, the guest guard and the active
// router.
inline const state::Provider<std::shared_ptr<SettingsStore>> settingsStoreProvider{
    QStringLiteral("settingsStore"), buildSettingsStore};

inline const state::AsyncProvider<NetworkIdentity> networkIdentityProvider{QStringLiteral("networkIdentity"),
                                                                           buildNetworkIdentity};

} // namespace tavix::settings
