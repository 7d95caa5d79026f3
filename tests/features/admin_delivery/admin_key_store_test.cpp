// The administrator's private key in the secret store: kept by a real Secret Service (the
// unlocked throw-away keyring of the test run) across a restart, and without one held for the
// run only, never in the secrets file.

#include "features/admin_delivery/admin_key_store.h"

#include "host/plugins/secure_storage_keychain.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QDBusConnection>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::admin_delivery;
using namespace Qt::StringLiterals;

namespace {

const QString service = u"TavixPro-admin-key-test"_s;
const QString keyText = u"-----BEGIN RSA PRIVATE KEY-----\nTUlJQg==\n-----END RSA PRIVATE KEY-----"_s;

// A fresh store over the platform, as a new run of the program makes it.
std::shared_ptr<AdminKeyStore> startStore(const host::PluginRegistry *plugins, const QString &file) {
    return std::make_shared<AdminKeyStore>(std::make_shared<security::PlatformSecretStore>(plugins, file),
                                           std::make_shared<security::InMemorySecretStore>());
}

TEST(AdminKeyStoreTest, ARealKeyringKeepsTheKeyAcrossARestart) {
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected() ||
        QStandardPaths::findExecutable(u"secret-tool"_s).isEmpty()) {
        GTEST_SKIP() << "needs the session bus and keyring that scripts/test.sh starts";
    }
    host::PluginRegistry registry;
    registry.add(QString::fromLatin1(host::plugin_names::secureStorage),
                 std::make_shared<host::KeychainSecureStorage>(service));
    const QString file = test::scratchDir() + u"/secrets.json"_s;
    {
        std::shared_ptr<AdminKeyStore> store = startStore(&registry, file);
        EXPECT_TRUE(test::waitFor(store->persistent(), std::chrono::seconds(30)));
        test::waitFor(store->write(u"  "_s + keyText + u"\n"_s), std::chrono::seconds(30));
    }
    std::shared_ptr<AdminKeyStore> restarted = startStore(&registry, file);
    EXPECT_EQ(test::waitFor(restarted->read(), std::chrono::seconds(30)), keyText); // stored trimmed
    EXPECT_FALSE(QFile::exists(file));
}

TEST(AdminKeyStoreTest, WithoutASecretServiceTheKeyLivesForTheRunOnly) {
    const QString file = test::scratchDir() + u"/secrets.json"_s;
    std::shared_ptr<AdminKeyStore> store = startStore(nullptr, file);
    EXPECT_FALSE(test::waitFor(store->persistent()));
    EXPECT_EQ(test::waitFor(store->read()), std::nullopt);
    test::waitFor(store->write(keyText));
    EXPECT_EQ(test::waitFor(store->read()), keyText);
    QFile secrets(file);
    const QByteArray written = secrets.open(QIODevice::ReadOnly) ? secrets.readAll() : QByteArray();
    EXPECT_FALSE(written.contains("PRIVATE KEY"));
    EXPECT_FALSE(written.contains("TUlJQg"));
    EXPECT_EQ(test::waitFor(startStore(nullptr, file)->read()), std::nullopt);
}

} // namespace
