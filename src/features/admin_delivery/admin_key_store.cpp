#include "features/admin_delivery/admin_key_store.h"

#include "core/cloud/account_repository.h"
#include "core/utils/worker_thread.h"

using namespace Qt::StringLiterals;

namespace tavix::admin_delivery {

namespace {

// True when `secrets` would keep what it is given in its plain fallback file.
QCoro::Task<bool> keptInFile(std::shared_ptr<security::SecretStore> secrets) {
    auto *platform = dynamic_cast<security::PlatformSecretStore *>(secrets.get());
    if (!platform) {
        co_return false;
    }
    co_return co_await platform->keptInFile();
}

} // namespace

AdminKeyStore::AdminKeyStore(std::shared_ptr<security::SecretStore> secrets,
                             std::shared_ptr<security::InMemorySecretStore> memory)
    : m_secrets(std::move(secrets))
    , m_memory(std::move(memory)) {}

QCoro::Task<std::optional<QString>> AdminKeyStore::read() {
    std::shared_ptr<security::SecretStore> secrets = m_secrets;
    std::shared_ptr<security::InMemorySecretStore> memory = m_memory;
    std::optional<QString> text = memory->value(secretKey);
    if (!text) {
        const bool inFile = co_await keptInFile(secrets);
        if (!inFile) {
            auto reading = secrets->read(secretKey);
            text = co_await std::move(reading);
        }
    }
    if (!text || text->trimmed().isEmpty()) {
        co_return std::nullopt;
    }
    co_return text;
}

QCoro::Task<> AdminKeyStore::write(QString text) {
    std::shared_ptr<security::SecretStore> secrets = m_secrets;
    std::shared_ptr<security::InMemorySecretStore> memory = m_memory;
    const QString trimmed = text.trimmed();
    bool inFile = co_await keptInFile(secrets);
    if (!inFile) {
        auto writing = secrets->write(secretKey, trimmed);
        co_await std::move(writing);
        // A credential store that failed during the write leaves the text in the file instead.
        inFile = co_await keptInFile(secrets);
        if (inFile) {
            auto removing = secrets->remove(secretKey);
            co_await std::move(removing);
        }
    }
    if (inFile) {
        memory->set(secretKey, trimmed);
    } else {
        memory->erase(secretKey);
    }
}

QCoro::Task<bool> AdminKeyStore::persistent() {
    std::shared_ptr<security::SecretStore> secrets = m_secrets;
    if (!secrets->persistent()) {
        co_return false;
    }
    const bool inFile = co_await keptInFile(secrets);
    co_return !inFile;
}

std::shared_ptr<AdminKeyStore> buildAdminKeyStore(state::Ref &ref) {
    return std::make_shared<AdminKeyStore>(ref.watch(security::secretStoreProvider), ref.watch(adminKeyMemoryProvider));
}

QCoro::Task<std::optional<QString>> buildAdminPrivateKey(state::Ref &ref) {
    ref.watch(adminKeyRevisionProvider);
    std::shared_ptr<AdminKeyStore> store = ref.watch(adminKeyStoreProvider);
    auto reading = store->read();
    co_return co_await std::move(reading);
}

QCoro::Task<AdminKeyMaterial> generateAdminKeysInBackground() {
    auto worker = std::make_shared<WorkerThread>(u"admin-keys"_s);
    auto task = worker->run([] { return AdminCrypto::generateKeyPair(2048); });
    co_return co_await std::move(task);
}

QCoro::Task<> publishAdminKey(std::shared_ptr<cloud::AccountRepository> repository, QString keyId,
                              QString publicDerBase64) {
    auto writing = repository->updateConfigFields(
        cloud::DocumentFields{{u"adminPublicKey"_s, publicDerBase64}, {u"adminKeyId"_s, keyId}});
    co_await std::move(writing);
}

} // namespace tavix::admin_delivery
