#pragma once

#include "core/state/provider_container.h"
#include "host/api/plugin_registry.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace tavix::security {

// Router passwords and the administrator's private key: text keys to text values, never in the
// database.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    // Whether what is written now is still there after a restart.
    virtual bool persistent() const = 0;
};

// Secrets for this run only.
class InMemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    bool persistent() const override { return false; }

    std::optional<QString> value(const QString &key) const;
    void set(const QString &key, const QString &value) { m_values[key] = value; }
    void erase(const QString &key) { m_values.erase(key); }

private:
    std::map<QString, QString> m_values;
};

// The operating system's credential store through the host's secure-storage plug-in. When the
// plug-in is missing or finds no credential store, and when the store refuses or fails (that
// one with a console line), it switches to an in-memory twin for the rest of the run; secrets
// already in the credential store are not copied over.
class PlatformSecretStore final : public SecretStore {
public:
    // `plugins` may be null (no host): the memory twin serves from the first call.
    explicit PlatformSecretStore(const host::PluginRegistry *plugins);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    bool persistent() const override { return !*m_fallenBack; }

private:
    const host::PluginRegistry *m_plugins;
    std::shared_ptr<InMemorySecretStore> m_memory = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<bool> m_fallenBack = std::make_shared<bool>(false);
};

std::shared_ptr<SecretStore> buildSecretStore(state::Ref &ref);

// The application's secret store, created on first read and kept for the run.
inline const state::Provider<std::shared_ptr<SecretStore>> secretStoreProvider{QStringLiteral("secretStore"),
                                                                               buildSecretStore};

} // namespace tavix::security
