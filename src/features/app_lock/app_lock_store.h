#pragma once

#include "core/settings/settings_store.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace tavix::app_lock {

// A PIN is 4 to 8 ASCII digits.
bool isValidPin(const QString &pin);
// 8 bytes from the secure random source as 16 lower-case hex digits.
QString newSalt();
// SHA-256 of the UTF-8 of salt + "|" + pin, as 64 lower-case hex digits.
QString pinHash(const QString &salt, const QString &pin);
// Compares two texts in time that depends only on their length.
bool constantTimeEquals(const QString &a, const QString &b);

// The PIN of the application lock in the global settings, kept only as a salted hash. The PIN
// itself is never stored. Writes pass the settings store's guest check.
class AppLockStore {
public:
    static inline const QString saltKey = QStringLiteral("security.app_lock.salt");
    static inline const QString hashKey = QStringLiteral("security.app_lock.hash");
    // The `app_lock` switch as last seen in the cloud configuration ("1" or "0").
    static inline const QString switchKey = QStringLiteral("security.app_lock.switch_seen");

    explicit AppLockStore(std::shared_ptr<settings::SettingsStore> store)
        : m_store(std::move(store)) {}

    QCoro::Task<bool> hasPin() const;
    QCoro::Task<bool> verify(QString pin) const;
    // Draws a new salt, writes it, then the hash. Does not validate the PIN.
    QCoro::Task<> setPin(QString pin) const;
    QCoro::Task<> clear() const;

    QCoro::Task<std::optional<bool>> lastSeenSwitch() const;
    QCoro::Task<> setLastSeenSwitch(bool on) const;

private:
    std::shared_ptr<settings::SettingsStore> m_store;
};

std::shared_ptr<AppLockStore> buildAppLockStore(state::Ref &ref);
inline const state::Provider<std::shared_ptr<AppLockStore>> appLockStoreProvider{QStringLiteral("appLockStore"),
                                                                                 buildAppLockStore};

} // namespace tavix::app_lock
