#pragma once

// Public face: the administrator's private key on this device, its revision counter and its
// publication, for the administration panel's key card and for the deliveries that open grants.

#include "core/security/secret_store.h"
#include "core/state/provider_container.h"
#include "features/admin_delivery/admin_crypto.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace tavix::cloud {
class AccountRepository;
}

namespace tavix::admin_delivery {

// The private key's slot in the secret store. The key is never written to the file the secret
// store falls back to without a credential store: there it lives in memory for this run only,
// and the store is then not persistent.
class AdminKeyStore {
public:
    static inline const QString secretKey = QStringLiteral("admin.delivery.privateKey");

    AdminKeyStore(std::shared_ptr<security::SecretStore> secrets,
                  std::shared_ptr<security::InMemorySecretStore> memory);

    // The stored text, untrimmed; none when absent or blank.
    QCoro::Task<std::optional<QString>> read();
    // Stores the text trimmed.
    QCoro::Task<> write(QString text);
    // Whether the key survives a restart: a credential store keeps it.
    QCoro::Task<bool> persistent();

private:
    std::shared_ptr<security::SecretStore> m_secrets;
    std::shared_ptr<security::InMemorySecretStore> m_memory;
};

// Where the key lives for the run when no credential store keeps it.
inline const state::Provider<std::shared_ptr<security::InMemorySecretStore>> adminKeyMemoryProvider{
    QStringLiteral("adminKeyMemory"),
    [](state::Ref &) { return std::make_shared<security::InMemorySecretStore>(); }};

std::shared_ptr<AdminKeyStore> buildAdminKeyStore(state::Ref &ref);
inline const state::Provider<std::shared_ptr<AdminKeyStore>> adminKeyStoreProvider{QStringLiteral("adminKeyStore"),
                                                                                   buildAdminKeyStore};

// Raised by the key card after each of its actions; the private key is read again then.
inline const state::StateProvider<int> adminKeyRevisionProvider{QStringLiteral("adminKeyRevision"),
                                                                [](state::Ref &) { return 0; }};

QCoro::Task<std::optional<QString>> buildAdminPrivateKey(state::Ref &ref);
inline const state::AsyncProvider<std::optional<QString>> adminPrivateKeyProvider{QStringLiteral("adminPrivateKey"),
                                                                                  buildAdminPrivateKey};

// A new RSA-2048 pair, made on a worker thread of its own.
QCoro::Task<AdminKeyMaterial> generateAdminKeysInBackground();

// Writes the public key and its id into the global configuration (merged: the other fields stay).
QCoro::Task<> publishAdminKey(std::shared_ptr<cloud::AccountRepository> repository, QString keyId,
                              QString publicDerBase64);

} // namespace tavix::admin_delivery
