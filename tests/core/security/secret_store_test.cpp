#include "core/routers/active_router.h"
#include "core/security/lock_exceptions.h"
#include "core/security/router_secrets.h"
#include "core/security/secret_store.h"
#include "core/utils/platform_plugins.h"
#include "host/api/secure_storage.h"
#include "support/container_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::security;
using namespace Qt::StringLiterals;
using host::SecureStorageReply;

namespace {

// A credential store in memory that answers as told, later, like the real one.
class FakeStorage final : public host::SecureStorage {
public:
    SecureStorageReply::Status failWith = SecureStorageReply::Status::ok;
    std::map<QString, QString> entries;
    int calls = 0;

    void read(const QString &key, Done done) override {
        auto it = entries.find(key);
        answer(done, it == entries.end() ? SecureStorageReply{SecureStorageReply::Status::notFound, {}, {}}
                                         : SecureStorageReply{SecureStorageReply::Status::ok, it->second, {}});
    }
    void write(const QString &key, const QString &value, Done done) override {
        if (failWith == SecureStorageReply::Status::ok) {
            entries[key] = value;
        }
        answer(done, {});
    }
    void remove(const QString &key, Done done) override {
        const bool found = entries.erase(key) > 0;
        answer(done, {found ? SecureStorageReply::Status::ok : SecureStorageReply::Status::notFound, {}, {}});
    }

private:
    void answer(const Done &done, SecureStorageReply reply) {
        ++calls;
        if (failWith != SecureStorageReply::Status::ok) {
            reply = {failWith, {}, u"org.freedesktop.Secret.Error.IsLocked"_s};
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), [done, reply] { done(reply); }, Qt::QueuedConnection);
    }
};

host::PluginRegistry registryWith(std::shared_ptr<FakeStorage> storage) {
    host::PluginRegistry registry;
    registry.add(QString::fromLatin1(host::plugin_names::secureStorage), std::move(storage));
    return registry;
}

std::optional<QString> readBack(SecretStore &store, const QString &key) { return test::waitFor(store.read(key)); }

} // namespace

TEST(PlatformSecretStore, KeepsSecretsInTheCredentialStore) {
    auto storage = std::make_shared<FakeStorage>();
    host::PluginRegistry registry = registryWith(storage);
    PlatformSecretStore store(&registry);
    test::waitFor(store.write(u"router.password"_s, u"s3cret"_s));
    EXPECT_EQ(storage->entries[u"router.password"_s], u"s3cret"_s);
    EXPECT_EQ(readBack(store, u"router.password"_s), std::optional<QString>(u"s3cret"_s));
    EXPECT_EQ(readBack(store, u"missing"_s), std::nullopt); // absent, not a failure
    test::waitFor(store.remove(u"router.password"_s));
    test::waitFor(store.remove(u"router.password"_s));
    EXPECT_TRUE(storage->entries.empty());
    EXPECT_TRUE(store.persistent());
}

TEST(PlatformSecretStore, FallsBackToMemorySilentlyWithoutACredentialStore) {
    auto noBackend = std::make_shared<FakeStorage>();
    noBackend->failWith = SecureStorageReply::Status::noBackend;
    host::PluginRegistry withoutBackend = registryWith(noBackend);
    host::PluginRegistry empty;
    struct Case {
        const char *name;
        const host::PluginRegistry *plugins;
    } cases[] = {{"no host", nullptr}, {"no plug-in", &empty}, {"no credential store", &withoutBackend}};
    for (const Case &c : cases) {
        PlatformSecretStore store(c.plugins);
        testing::internal::CaptureStderr();
        test::waitFor(store.write(u"k"_s, u"v"_s));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(readBack(store, u"k"_s), std::optional<QString>(u"v"_s)) << c.name;
        EXPECT_FALSE(store.persistent()) << c.name;
    }
    EXPECT_EQ(noBackend->calls, 1); // after the switch, the credential store is not asked again
}

TEST(PlatformSecretStore, FallsBackToMemoryWithAConsoleLineWhenTheStoreFails) {
    auto storage = std::make_shared<FakeStorage>();
    storage->entries[u"router.password.r2"_s] = u"before"_s;
    host::PluginRegistry registry = registryWith(storage);
    PlatformSecretStore store(&registry);
    storage->failWith = SecureStorageReply::Status::failed;
    testing::internal::CaptureStderr();
    test::waitFor(store.write(u"router.password"_s, u"new-password"_s));
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(QString::fromStdString(console),
              u"SecretStore: org.freedesktop.Secret.Error.IsLocked — استخدام الذاكرة مؤقتاً\n"_s);
    EXPECT_EQ(console.find("new-password"), std::string::npos);
    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(readBack(store, u"router.password"_s), std::optional<QString>(u"new-password"_s));
    // What the credential store held is not copied over.
    EXPECT_EQ(readBack(store, u"router.password.r2"_s), std::nullopt);
}

namespace {
class RouterSecretsTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        registry = registryWith(storage);
        container->overrideWithValue(pluginRegistryProvider, static_cast<const host::PluginRegistry *>(&registry));
        run(u"INSERT INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r2', 'R2', 1, 1, 1)"_s);
    }
    std::shared_ptr<RouterSecrets> secrets() { return read(routerSecretsProvider); }
    void activate(const QString &routerId) {
        run(u"INSERT OR REPLACE INTO settings(key, value) VALUES('device.active_router', ?)"_s, db::sqlArgs(routerId));
        container->setState(routers::activeRouterRevisionProvider, read(routers::activeRouterRevisionProvider) + 1);
    }
    void leaveClearPassword(const QString &routerId, const QString &password) {
        run(u"INSERT INTO router_settings(router_id, key, value) VALUES(?, 'router.password', ?)"_s,
            db::sqlArgs(routerId, password));
    }
    QStringList clearPasswords() { return rows(u"SELECT router_id, value FROM router_settings WHERE key = 'router.password'"_s); }

    std::shared_ptr<FakeStorage> storage = std::make_shared<FakeStorage>();
    host::PluginRegistry registry;
};
} // namespace

TEST_F(RouterSecretsTest, EachRouterHasItsOwnKey) {
    test::waitFor(secrets()->writePassword(u"one"_s));
    activate(u"r2"_s);
    test::waitFor(secrets()->writePassword(u"two"_s));
    EXPECT_EQ(storage->entries, (std::map<QString, QString>{{u"router.password"_s, u"one"_s}, {u"router.password.r2"_s, u"two"_s}}));
    EXPECT_EQ(test::waitFor(secrets()->readPassword()), u"two"_s);
    test::waitFor(secrets()->writePassword(QString())); // an empty password deletes it
    EXPECT_EQ(test::waitFor(secrets()->readPassword()), QString());
    EXPECT_EQ(storage->entries, (std::map<QString, QString>{{u"router.password"_s, u"one"_s}}));
}

TEST_F(RouterSecretsTest, AClearPasswordOfAnOlderInstallMovesToTheCredentialStore) {
    leaveClearPassword(u"r1"_s, u"legacy"_s);
    EXPECT_EQ(test::waitFor(secrets()->readPassword()), u"legacy"_s);
    EXPECT_EQ(storage->entries[u"router.password"_s], u"legacy"_s);
    EXPECT_TRUE(clearPasswords().isEmpty());
    storage->entries[u"router.password"_s] = u"from-store"_s;
    EXPECT_EQ(test::waitFor(secrets()->readPassword()), u"from-store"_s);
}

TEST_F(RouterSecretsTest, WithOnlyTheMemoryFallbackTheClearCopyStays) {
    for (const auto status : {SecureStorageReply::Status::noBackend, SecureStorageReply::Status::failed}) {
        SCOPED_TRACE(int(status));
        container->invalidate(secretStoreProvider); // a new run: the credential store is tried again
        storage->failWith = status;
        leaveClearPassword(u"r1"_s, u"legacy"_s);
        testing::internal::CaptureStderr();
        EXPECT_EQ(test::waitFor(secrets()->readPassword()), u"legacy"_s);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(read(secretStoreProvider)->persistent());
        // Kept, so that the next start still has the password; it stays the only clear copy.
        EXPECT_EQ(clearPasswords(), QStringList{u"r1|legacy"_s});
        EXPECT_EQ(test::waitFor(secrets()->readPassword()), u"legacy"_s);
        // A new password never goes into the settings, and the old clear one cannot shadow it.
        test::waitFor(secrets()->writePassword(u"new"_s));
        EXPECT_TRUE(clearPasswords().isEmpty());
        EXPECT_EQ(test::waitFor(secrets()->readPassword()), u"new"_s);
    }
}

TEST_F(RouterSecretsTest, GuestsReadButNeverWrite) {
    leaveClearPassword(u"r1"_s, u"legacy"_s);
    account->signInAsGuest();
    EXPECT_THROW(test::waitFor(secrets()->writePassword(u"x"_s)), GuestModeException);
    EXPECT_EQ(test::waitFor(secrets()->readPassword()), u"legacy"_s);
    EXPECT_EQ(clearPasswords(), QStringList{u"r1|legacy"_s}); // a guest's store writes nothing
    EXPECT_EQ(storage->entries[u"router.password"_s], u"legacy"_s);
}
