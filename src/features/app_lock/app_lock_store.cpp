#include "features/app_lock/app_lock_store.h"

#include "core/ids/secure_random.h"
#include "infrastructure/mikrotik/net/hashes.h"

using namespace Qt::StringLiterals;

namespace tavix::app_lock {

bool isValidPin(const QString &pin) {
    if (pin.size() < 4 || pin.size() > 8) {
        return false;
    }
    for (QChar c : pin) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

QString newSalt() {
    QByteArray bytes(8, '\0');
    for (char &byte : bytes) {
        byte = char(ids::secureIndex(256));
    }
    return mikrotik::net::hexOf(bytes);
}

QString pinHash(const QString &salt, const QString &pin) {
    return mikrotik::net::hexOf(mikrotik::net::sha256((salt + u'|' + pin).toUtf8()));
}

bool constantTimeEquals(const QString &a, const QString &b) {
    if (a.size() != b.size()) {
        return false;
    }
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= char16_t(a.at(i).unicode() ^ b.at(i).unicode());
    }
    return difference == 0;
}

QCoro::Task<bool> AppLockStore::hasPin() const {
    std::shared_ptr<settings::SettingsStore> store = m_store;
    const std::optional<QString> salt = co_await store->get(saltKey);
    const std::optional<QString> hash = co_await store->get(hashKey);
    co_return salt && !salt->isEmpty() && hash && !hash->isEmpty();
}

QCoro::Task<bool> AppLockStore::verify(QString pin) const {
    std::shared_ptr<settings::SettingsStore> store = m_store;
    const std::optional<QString> salt = co_await store->get(saltKey);
    const std::optional<QString> hash = co_await store->get(hashKey);
    if (!salt || salt->isEmpty() || !hash || hash->isEmpty()) {
        co_return false;
    }
    co_return constantTimeEquals(pinHash(*salt, pin), *hash);
}

QCoro::Task<> AppLockStore::setPin(QString pin) const {
    std::shared_ptr<settings::SettingsStore> store = m_store;
    const QString salt = newSalt();
    co_await store->set(saltKey, salt);
    co_await store->set(hashKey, pinHash(salt, pin));
}

QCoro::Task<> AppLockStore::clear() const {
    std::shared_ptr<settings::SettingsStore> store = m_store;
    co_await store->remove(hashKey);
    co_await store->remove(saltKey);
}

QCoro::Task<std::optional<bool>> AppLockStore::lastSeenSwitch() const {
    std::shared_ptr<settings::SettingsStore> store = m_store;
    const std::optional<QString> stored = co_await store->get(switchKey);
    if (!stored) {
        co_return std::nullopt;
    }
    co_return *stored == u"1"_s;
}

QCoro::Task<> AppLockStore::setLastSeenSwitch(bool on) const {
    std::shared_ptr<settings::SettingsStore> store = m_store;
    co_await store->setBool(switchKey, on);
}

std::shared_ptr<AppLockStore> buildAppLockStore(state::Ref &ref) {
    return std::make_shared<AppLockStore>(ref.watch(settings::settingsStoreProvider));
}

} // namespace tavix::app_lock
