/*
 * Sets up a container test with an account repository over a document store kept in a database
 * file in the scratch directory. It overrides the container's providers for the signed-in uid,
 * profile, configuration, secret store, router configuration, settings and network identity. The
 * uid, profile and configuration providers read fixture members, so signIn, signOut and publish
 * change a member first and then call setState to push the new value to watchers. TearDown
 * releases the container, repository and store before it closes the database.
 */
#pragma once

// A client's machine for the access tests: the account layer over the embedded store in a file
// of its own, a signed-in user whose id and profile the test sets, an active router with a
// password, the administrator's key published in the configuration and its private half in the
// secret store.

#include "core/cloud/account_state.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/cloud/document_account_repository.h"
#include "core/cloud/sqlite_document_store.h"
#include "core/settings/settings_store.h"
#include "features/admin_delivery/admin_crypto.h"
#include "features/admin_delivery/admin_key_store.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "support/container_fixture.h"
#include "support/wait.h"

namespace tavix::test {

// SetUp makes this the active router's password. It mixes non-ASCII letters with ASCII ones.
inline const QString routerPassword = QStringLiteral("S3cr3t-كلمة-الراوتر");

class AccessTest : public ContainerTest {
public:
    void SetUp() override {
        ContainerTest::SetUp();
        cloudFile = scratchDir() + QStringLiteral("/cloud-local.db");
        cloudDb = test::waitFor(db::Database::open(cloudFile));
        store = std::make_shared<cloud::SqliteDocumentStore>(cloudDb);
        // The repository is given the fixture's clock, so the times it records follow the test's
        // clock advances.
        repository = cloud::makeAccountRepository(store, clock, cloud::AccountStoreKind::local);
        container->overrideWithValue(cloud::firebaseReadyProvider, true);
        container->overrideWithValue(cloud::accountRepositoryProvider, repository);
        // These lambdas return the members as they stand at each build, so the helpers below pair
        // every member change with setState.
        container->overrideWith(cloud::authUidProvider, [this](state::Ref &) { return uid; });
        container->overrideWith(cloud::myProfileStreamProvider, [this](state::Ref &) { return profile; });
        container->overrideWith(cloud::appConfigProvider, [this](state::Ref &) { return config; });
        container->overrideWithValue(security::secretStoreProvider, std::shared_ptr<security::SecretStore>(secrets));
        // The router member is filled in only further down, after this override. Reading it when
        // the task runs picks up those values, or any a test sets later.
        container->overrideWith(mikrotik::routerConfigProvider,
                                [this](state::Ref &) -> QCoro::Task<mikrotik::RouterConnectionConfig> {
                                    mikrotik::RouterConnectionConfig copy = router;
                                    co_return copy;
                                });
        // Settings are kept per router, under r9 here, in the container test's database rather
        // than the cloud file.
        container->overrideWithValue(settings::settingsStoreProvider,
                                     settings::SettingsStore::forRouter(db(), QStringLiteral("r9")));
        container->overrideWith(settings::networkIdentityProvider,
                                [](state::Ref &) -> QCoro::Task<settings::NetworkIdentity> {
                                    settings::NetworkIdentity identity;
                                    identity.networkName = QStringLiteral("شبكة النور");
                                    co_return identity;
                                });
        router.host = QStringLiteral("203.0.113.7");
        router.password = routerPassword;
        router.apiPort = 8729;
        router.tls = true;
    }
    void TearDown() override {
        // The container and repository hold the store, which holds the database, so they are
        // released before the database is closed.
        container.reset();
        repository.reset();
        store.reset();
        test::waitFor(cloudDb->close());
        ContainerTest::TearDown();
    }

    // Signs `id` in with a profile (none: the profile is still being read).
    void signIn(const QString &id, std::optional<cloud::AccountProfile> account = cloud::AccountProfile()) {
        if (account) {
            account->uid = id;
            if (account->email.isEmpty()) {
                account->email = id + QStringLiteral("@example.net");
            }
            profile = cloud::ProfileStream::data(account);
        } else {
            profile = cloud::ProfileStream::loading();
        }
        container->setState(cloud::myProfileStreamProvider, profile);
        uid = cloud::UidStream::data(id);
        container->setState(cloud::authUidProvider, uid);
    }
    void signOut() {
        // Signing out sets both streams to data with no value, not to loading.
        profile = cloud::ProfileStream::data(std::nullopt);
        uid = cloud::UidStream::data(std::nullopt);
        container->setState(cloud::myProfileStreamProvider, profile);
        container->setState(cloud::authUidProvider, uid);
    }
    // Publishes `key` in the stored configuration and in the configuration the screens read.
    void publish(const admin_delivery::AdminKeyMaterial &key, bool withId = true) {
        // With withId false, the stored adminKeyId is a single space, while the configuration the
        // screens read gets an empty id.
        test::waitFor(repository->updateConfigFields(
            {{QStringLiteral("adminPublicKey"), key.publicDerBase64},
             {QStringLiteral("adminKeyId"), withId ? key.keyId : QStringLiteral(" ")}}));
        config.adminPublicKey = key.publicDerBase64;
        config.adminKeyId = withId ? key.keyId : QString();
        config.loaded = true;
        container->setState(cloud::appConfigProvider, config);
    }
    std::optional<cloud::RouterAccessGrant> stored(const QString &id) {
        return test::waitFor(repository->getRouterAccess(id));
    }

    // One administrator key for the program: generating costs a moment.
    static const admin_delivery::AdminKeyMaterial &adminKey() {
        // As a function-local static, the 2048-bit pair is generated once, on first use, and
        // shared by every test in the process.
        static const admin_delivery::AdminKeyMaterial key = admin_delivery::AdminCrypto::generateKeyPair(2048);
        return key;
    }

    QString cloudFile;
    std::shared_ptr<db::Database> cloudDb;
    std::shared_ptr<cloud::SqliteDocumentStore> store;
    std::shared_ptr<cloud::AccountRepository> repository;
    // The same object is handed to the container, so tests can seed or inspect the secrets the
    // code under test uses.
    std::shared_ptr<security::InMemorySecretStore> secrets = std::make_shared<security::InMemorySecretStore>();
    mikrotik::RouterConnectionConfig router;
    cloud::UidStream uid = cloud::UidStream::data(std::nullopt);
    cloud::ProfileStream profile = cloud::ProfileStream::data(std::nullopt);
    cloud::AppConfig config;
};

} // namespace tavix::test
