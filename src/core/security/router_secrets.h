#pragma once

#include "core/security/secret_store.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace tavix::settings {
class SettingsStore;
}

namespace tavix::security {

// One password per router in the secret store, under RouterScope::secretKey of the router id.
// A password that an older install left in clear in the settings is taken over and removed.
class RouterSecrets {
public:
    RouterSecrets(std::shared_ptr<settings::SettingsStore> settings, std::shared_ptr<SecretStore> secrets);

    // The password of the store's router; empty when none is stored.
    QCoro::Task<QString> readPassword();
    // Stores the password (an empty one deletes it); refused to guests.
    QCoro::Task<> writePassword(QString value);

private:
    std::shared_ptr<settings::SettingsStore> m_settings;
    std::shared_ptr<SecretStore> m_secrets;
};

std::shared_ptr<RouterSecrets> buildRouterSecrets(state::Ref &ref);

// Follows the active router through the settings store.
inline const state::Provider<std::shared_ptr<RouterSecrets>> routerSecretsProvider{
    QStringLiteral("routerSecrets"), buildRouterSecrets};

} // namespace tavix::security
