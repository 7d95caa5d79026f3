#pragma once

#include "host/api/secure_storage.h"

#include <QString>

#include <optional>

namespace tavix::host {

// Secure storage over QtKeychain: on Linux the Secret Service (gnome-keyring, KWallet) on the
// session bus. Without a session bus, or with no credential store on it, every call answers
// noBackend; an entry that does not exist is notFound; every other error is failed.
class KeychainSecureStorage final : public SecureStorage {
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("TavixPro"));

    void read(const QString &key, Done done) override;
    void write(const QString &key, const QString &value, Done done) override;
    void remove(const QString &key, Done done) override;

private:
    bool backendAvailable();

    QString m_service;
    std::optional<bool> m_backend; // looked up on the first call
};

void registerSecureStorage(PluginRegistry &registry);

} // namespace tavix::host
