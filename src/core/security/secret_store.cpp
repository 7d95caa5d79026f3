#include "core/security/secret_store.h"

#include "core/utils/platform_plugins.h"
#include "host/api/secure_storage.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace tavix::security {

namespace {
using host::SecureStorage;
using host::SecureStorageReply;

// Turns one callback of the plug-in into an awaited reply.
class ReplyCatcher : public QObject {
    Q_OBJECT
public:
    SecureStorageReply reply;
    bool done = false;
    void deliver(const SecureStorageReply &r) {
        reply = r;
        done = true;
        Q_EMIT arrived();
    }
Q_SIGNALS:
    void arrived();
};

enum class Operation { read, write, remove };

QCoro::Task<SecureStorageReply> call(std::shared_ptr<SecureStorage> storage, Operation operation, QString key,
                                     QString value) {
    auto catcher = std::make_shared<ReplyCatcher>();
    SecureStorage::Done done = [catcher](const SecureStorageReply &reply) { catcher->deliver(reply); };
    switch (operation) {
    case Operation::read:
        storage->read(key, done);
        break;
    case Operation::write:
        storage->write(key, value, done);
        break;
    case Operation::remove:
        storage->remove(key, done);
        break;
    }
    if (!catcher->done) {
        auto arriving = qCoro(catcher.get(), &ReplyCatcher::arrived);
        co_await std::move(arriving);
    }
    co_return catcher->reply;
}

void printFallback(const QString &error) {
    const QByteArray line = (u"SecretStore: "_s + error + u" — استخدام الذاكرة مؤقتاً\n"_s).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
} // namespace

QCoro::Task<std::optional<QString>> InMemorySecretStore::read(QString key) {
    co_return value(key);
}

QCoro::Task<> InMemorySecretStore::write(QString key, QString value) {
    set(key, value);
    co_return;
}

QCoro::Task<> InMemorySecretStore::remove(QString key) {
    erase(key);
    co_return;
}

std::optional<QString> InMemorySecretStore::value(const QString &key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? std::nullopt : std::optional<QString>(it->second);
}

PlatformSecretStore::PlatformSecretStore(const host::PluginRegistry *plugins)
    : m_plugins(plugins) {}

namespace {
// The one guard every operation runs through: the credential store, or the memory twin once
// the credential store is missing or has failed.
QCoro::Task<std::optional<QString>> guarded(const host::PluginRegistry *plugins,
                                            std::shared_ptr<bool> fallenBack,
                                            std::shared_ptr<InMemorySecretStore> memory, Operation operation,
                                            QString key, QString value) {
    auto onMemory = [&]() -> std::optional<QString> {
        switch (operation) {
        case Operation::read:
            return memory->value(key);
        case Operation::write:
            memory->set(key, value);
            break;
        case Operation::remove:
            memory->erase(key);
            break;
        }
        return std::nullopt;
    };
    if (*fallenBack) {
        co_return onMemory();
    }
    std::shared_ptr<SecureStorage> storage =
        plugins ? plugins->get<SecureStorage>(QString::fromLatin1(host::plugin_names::secureStorage))
                : nullptr;
    if (!storage) {
        *fallenBack = true;
        co_return onMemory();
    }
    const SecureStorageReply reply = co_await call(storage, operation, key, value);
    switch (reply.status) {
    case SecureStorageReply::Status::ok:
        co_return operation == Operation::read ? std::optional<QString>(reply.value) : std::nullopt;
    case SecureStorageReply::Status::notFound:
        co_return std::nullopt;
    case SecureStorageReply::Status::noBackend:
        break;
    case SecureStorageReply::Status::failed:
        printFallback(reply.error);
        break;
    }
    *fallenBack = true;
    co_return onMemory();
}
} // namespace

QCoro::Task<std::optional<QString>> PlatformSecretStore::read(QString key) {
    return guarded(m_plugins, m_fallenBack, m_memory, Operation::read, std::move(key), {});
}

QCoro::Task<> PlatformSecretStore::write(QString key, QString value) {
    auto writing =
        guarded(m_plugins, m_fallenBack, m_memory, Operation::write, std::move(key), std::move(value));
    co_await std::move(writing);
}

QCoro::Task<> PlatformSecretStore::remove(QString key) {
    auto removing = guarded(m_plugins, m_fallenBack, m_memory, Operation::remove, std::move(key), {});
    co_await std::move(removing);
}

std::shared_ptr<SecretStore> buildSecretStore(state::Ref &ref) {
    return std::make_shared<PlatformSecretStore>(ref.read(pluginRegistryProvider));
}

} // namespace tavix::security

#include "secret_store.moc"
