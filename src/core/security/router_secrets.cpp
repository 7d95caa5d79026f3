#include "core/security/router_secrets.h"

#include "core/routers/router_scope.h"
#include "core/settings/settings_store.h"

using namespace Qt::StringLiterals;

namespace tavix::security {

namespace {
const QString legacyKey = u"router.password"_s;

QCoro::Task<QString> readPasswordOf(std::shared_ptr<settings::SettingsStore> settings,
                                    std::shared_ptr<SecretStore> secrets) {
    const QString key = routers::RouterScope::secretKey(co_await settings->routerId());
    const std::optional<QString> legacy = co_await settings->get(legacyKey);
    if (!legacy) {
        const std::optional<QString> stored = co_await secrets->read(key);
        co_return stored.value_or(QString());
    }
    if (!legacy->isEmpty()) {
        co_await secrets->write(key, *legacy);
    }
    // The clear copy goes only once the password lives in a store that keeps it past this run:
    // with the in-memory fallback it would be lost at the next start. A guest's settings cannot
    // be written, so it stays for them too.
    if (secrets->persistent() && !settings->guestMode()) {
        co_await settings->remove(legacyKey);
    }
    co_return *legacy;
}

QCoro::Task<> writePasswordOf(std::shared_ptr<settings::SettingsStore> settings,
                              std::shared_ptr<SecretStore> secrets, QString value) {
    settings->ensureWritable(legacyKey);
    const QString key = routers::RouterScope::secretKey(co_await settings->routerId());
    if (!value.isEmpty()) {
        co_await secrets->write(key, value);
    } else {
        co_await secrets->remove(key);
    }
    co_await settings->remove(legacyKey);
}
} // namespace

RouterSecrets::RouterSecrets(std::shared_ptr<settings::SettingsStore> settings,
                             std::shared_ptr<SecretStore> secrets)
    : m_settings(std::move(settings))
    , m_secrets(std::move(secrets)) {}

QCoro::Task<QString> RouterSecrets::readPassword() {
    return readPasswordOf(m_settings, m_secrets);
}

QCoro::Task<> RouterSecrets::writePassword(QString value) {
    return writePasswordOf(m_settings, m_secrets, std::move(value));
}

std::shared_ptr<RouterSecrets> buildRouterSecrets(state::Ref &ref) {
    return std::make_shared<RouterSecrets>(ref.watch(settings::settingsStoreProvider),
                                           ref.watch(secretStoreProvider));
}

} // namespace tavix::security
