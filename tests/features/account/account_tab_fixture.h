#pragma once

// The account tab's tests: a container on the local back ends (accounts and documents in the
// local back end's real file beside the test's database), the test clock and the window's snack
// bar.

#include "core/cloud/account.h"
#include "core/cloud/account_state.h"
#include "core/cloud/auth_service.h"
#include "core/cloud/live_data.h"
#include "core/security/secret_store.h"
#include "features/account/account_screen_controller.h"
#include "snack_reader.h"
#include "support/container_fixture.h"
#include "support/local_cloud.h"
#include "support/wait.h"

#include <QVariantMap>
#include <gtest/gtest.h>

namespace tavix::test {

class AccountTabTest : public ContainerTest, protected SnackReader {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        ASSERT_TRUE(startLocalCloud());
        useLocalCloud(*container, secrets);
        beforeReads();
        holdAppDatabase();
        openAppDatabase();
        for (const state::ProviderBase *provider : std::initializer_list<const state::ProviderBase *>{
                 &cloud::authUidProvider, &cloud::myProfileStreamProvider, &cloud::myMessagesProvider,
                 &cloud::isGuestProvider, &cloud::appConfigProvider}) {
            listening.push_back(container->listen(*provider, [] {}));
        }
        ASSERT_TRUE(test::waitUntil([&] { return read(cloud::authUidProvider).hasData(); }));
        placeSnack(clock);
    }
    void TearDown() override {
        removeSnack();
        listening.clear();
        ContainerTest::TearDown();
        cloud::CloudBootstrap::resetForTests();
    }
    // Overrides that must come before the first read.
    virtual void beforeReads() {}

    std::shared_ptr<cloud::AuthService> auth() { return read(cloud::authServiceProvider); }
    std::shared_ptr<cloud::AccountRepository> repository() { return read(cloud::accountRepositoryProvider); }
    std::optional<cloud::AccountProfile> profile() { return read(cloud::myProfileProvider); }
    std::optional<QString> uid() { return read(cloud::authUidProvider).value().value_or(std::nullopt); }
    std::optional<cloud::AccountProfile> stored(const QString &id) { return test::waitFor(repository()->getProfile(id)); }

    // Registers an account and makes its profile as the root gate does.
    QString registerWithProfile(const QString &email, const QString &name, const QString &password = QStringLiteral("secret-12")) {
        const QString id = test::waitFor(auth()->registerUser(email, password, name));
        test::waitFor(repository()->ensureProfile(id, email, name, false, {}));
        container->invalidate(cloud::myProfileStreamProvider);
        EXPECT_TRUE(test::waitUntil([&] { return profile() && profile()->uid == id; }));
        return id;
    }
    QString enterAsGuest() {
        const QString id = test::waitFor(auth()->signInAnonymously());
        test::waitFor(repository()->ensureProfile(id, {}, {}, true, {}));
        container->invalidate(cloud::myProfileStreamProvider);
        EXPECT_TRUE(test::waitUntil([&] { return profile() && profile()->uid == id && profile()->guest; }));
        return id;
    }

    // Answers every dialog the screen asks for from `answers` (kind to answer; absent: closed
    // without one) and notes the kinds asked, in order.
    void answerDialogs(account::AccountScreenController &screen, QVariantMap answers) {
        QObject::connect(&screen, &account::AccountScreenController::dialogRequested, &screen,
                         [this, &screen, answers](const QString &kind, const QVariantMap &) {
                             asked.append(kind);
                             screen.answer(answers.value(kind));
                         });
    }

    std::shared_ptr<security::InMemorySecretStore> secrets = std::make_shared<security::InMemorySecretStore>();
    std::vector<state::Subscription> listening;
    QStringList asked;
};

} // namespace tavix::test
