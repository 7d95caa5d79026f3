// Start-up of the cloud client from the build settings, and the account services it yields.

#include "core/cloud/account.h"
#include "core/cloud/cloud_services.h"
#include "core/cloud/local_cloud_database.h"
#include "core/cloud/local_identity.h"
#include "core/security/secret_store.h"
#include "support/container_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cloud;
using namespace Qt::StringLiterals;

namespace {
const QString projectId = u"demo-tavix"_s;
const QString apiKey = u"AIzaSyA1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q"_s;
} // namespace

TEST(CloudStartUp, TheTwoBuildSettingsChooseTheBackEnds) {
    struct Case {
        const char *name;
        QString project;
        QString key;
        bool ready;
        bool cloudProject;
        QString namedSetting; // in the failure text
    } cases[] = {
        {"neither set: the local back end", {}, {}, true, false, {}},
        {"blanks count as unset", u"  "_s, u" "_s, true, false, {}},
        {"only the project", projectId, {}, false, false, u"TAVIX_CLOUD_API_KEY"_s},
        {"only the key", {}, apiKey, false, false, u"TAVIX_CLOUD_PROJECT_ID"_s},
        {"upper-case project", u"Demo-Tavix"_s, apiKey, false, false, u"TAVIX_CLOUD_PROJECT_ID"_s},
        {"project ending with a hyphen", u"demo-tavix-"_s, apiKey, false, false, u"TAVIX_CLOUD_PROJECT_ID"_s},
        {"short project", u"demo"_s, apiKey, false, false, u"TAVIX_CLOUD_PROJECT_ID"_s},
        {"key one character short", projectId, apiKey.chopped(1), false, false, u"TAVIX_CLOUD_API_KEY"_s},
        {"key of another form", projectId, u"BIza"_s + apiKey.mid(4), false, false, u"TAVIX_CLOUD_API_KEY"_s},
        {"key with a blank", projectId, apiKey.left(38) + u' ', false, false, u"TAVIX_CLOUD_API_KEY"_s},
        {"both well-formed: the project's services", projectId, apiKey, true, true, {}},
    };
    for (const Case &c : cases) {
        const CloudChoice choice = chooseCloud(c.project, c.key);
        EXPECT_EQ(!choice.error.has_value(), c.ready) << c.name;
        EXPECT_EQ(choice.project.has_value(), c.cloudProject) << c.name;
        if (!c.namedSetting.isEmpty()) {
            ASSERT_TRUE(choice.error) << c.name;
            EXPECT_TRUE(choice.error->contains(c.namedSetting)) << c.name;
            EXPECT_FALSE(choice.error->contains(apiKey)) << c.name << ": the key is not repeated";
        }

        CloudBootstrap::resetForTests();
        CloudBootstrap::setInitializer(cloudInitializer(c.project, c.key));
        EXPECT_EQ(test::waitFor(CloudBootstrap::init()), c.ready) << c.name;
        EXPECT_EQ(CloudBootstrap::lastInitError(), choice.error) << c.name;
        EXPECT_EQ(CloudBootstrap::app() != nullptr, c.ready) << c.name;
    }
    CloudBootstrap::resetForTests();
}

namespace {

class LocalCloudServices : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        CloudBootstrap::resetForTests();
        CloudBootstrap::setInitializer(cloudInitializer({}, {}));
        ASSERT_TRUE(test::waitFor(CloudBootstrap::init()));
        container->overrideWithValue(security::secretStoreProvider,
                                     std::shared_ptr<security::SecretStore>(secrets));
        holdAppDatabase();
    }
    void TearDown() override {
        ContainerTest::TearDown();
        CloudBootstrap::resetForTests();
    }

    std::shared_ptr<security::InMemorySecretStore> secrets = std::make_shared<security::InMemorySecretStore>();
};

} // namespace

TEST_F(LocalCloudServices, TheSignedInUserFollowsTheLocalAccountsOnceTheDatabaseIsOpen) {
    container->overrideWithValue(firebaseReadyProvider, true);
    secrets->set(LocalIdentity::sessionKey(), u"{\"uid\":\"gone\",\"secret\":\"s\"}"_s);
    auto listening = container->listen(authUidProvider, [] {});
    // A kept session is looked for in the local back end's file, which waits for the database.
    EXPECT_TRUE(read(authUidProvider).isLoading());
    openAppDatabase();
    ASSERT_TRUE(test::waitUntil([&] { return read(authUidProvider).hasData(); }));
    EXPECT_EQ(*read(authUidProvider).value(), std::nullopt);
    EXPECT_FALSE(secrets->value(LocalIdentity::sessionKey()).has_value()); // it named no account

    const std::shared_ptr<AuthService> auth = read(authServiceProvider);
    const QString uid = test::waitFor(auth->registerUser(u"owner@example.com"_s, u"secret-1"_s, {}));
    EXPECT_EQ(*read(authUidProvider).value(), uid);
    test::waitFor(auth->signOut());
    EXPECT_EQ(*read(authUidProvider).value(), std::nullopt);

    // The accounts live in the local back end's own file, not in the application's.
    EXPECT_TRUE(QFileInfo::exists(localCloudDatabasePath(db()->path())));
    EXPECT_TRUE(test::rowsOf(db(), u"SELECT name FROM sqlite_master WHERE name LIKE 'local_auth%'"_s).isEmpty());
    auto local = future(localCloudDatabaseProvider);
    EXPECT_EQ(test::rowsOf(local, u"SELECT email FROM local_auth_accounts"_s), QStringList{u"owner@example.com"_s});
}

TEST_F(LocalCloudServices, TheGatewaysRefuseWhileTheCloudIsNotReady) {
    container->overrideWithValue(firebaseReadyProvider, false);
    try {
        read(authServiceProvider);
        FAIL() << "the service was built";
    } catch (const AccountException &e) {
        EXPECT_EQ(e.message(), u"خدمة الحسابات غير مهيّأة — تأكد من الاتصال بالإنترنت وأعد فتح التطبيق"_s);
        EXPECT_EQ(e.code(), QString());
    }
    EXPECT_TRUE(read(authUidProvider).hasError());
}
