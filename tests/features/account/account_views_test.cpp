/*
 * Builds the account screens from their QML resources in an offscreen ScreenView over the test's
 * container, then checks which named items are shown or what text they carry as the container's
 * state changes. Each test loads a screen, optionally shows the view, changes a provider or a
 * bootstrap setting, and reads the items again.
 */
#include "account_fixture.h"
#include "core/cloud/cloud_bootstrap.h"
#include "support/screen_view.h"

using namespace tavix;
using namespace Qt::StringLiterals;

namespace {

// The account screens built offscreen in the test's container.
class AccountViews : public test::AccountTest {
protected:
    // The ScreenView needs the container, so it can only be made after the base SetUp has built
    // it.
    void SetUp() override {
        AccountTest::SetUp();
        screen = std::make_unique<test::ScreenView>(*container);
    }
    // The view is destroyed first, so the QML never outlives the bootstrap reset or the container
    // torn down by the base class.
    void TearDown() override {
        screen.reset();
        cloud::CloudBootstrap::resetForTests();
        AccountTest::TearDown();
    }
    QQuickItem *load(const char *url) { return screen->load(url); }
    QQuickItem *find(const char *name) { return screen->find(name); }
    bool shownItem(const char *name) { return screen->shows(name); }
    QQuickView *view() { return screen->view.get(); }

    std::unique_ptr<test::ScreenView> screen;
};

// In sign-in mode the forgot-password link and guest button show and the name field does not;
// switching the controller into register mode reverses this.
TEST_F(AccountViews, TheSignInScreenShowsTheControlsOfItsMode) {
    load("qrc:/Tavix/Account/AuthScreen.qml");
    view()->show();
    EXPECT_TRUE(shownItem("forgotPassword"));
    EXPECT_TRUE(shownItem("guestButton"));
    EXPECT_FALSE(shownItem("nameField"));

    QObject *controller = nullptr;
    // The QML creates the controller itself, so the test finds it by its class name among the root
    // item's children.
    for (QObject *child : view()->rootObject()->findChildren<QObject *>()) {
        if (child->metaObject()->className() == QByteArray("tavix::account::AuthScreenController")) {
            controller = child;
        }
    }
    ASSERT_NE(controller, nullptr);
    controller->setProperty("registerMode", true);
    // Polls because the QML bindings show the new fields only after the property change has been
    // processed.
    ASSERT_TRUE(test::waitUntil([&] { return shownItem("nameField") && shownItem("phoneField"); }));
    EXPECT_FALSE(shownItem("forgotPassword"));

    cloud::AppConfig config;
    config.loaded = true;
    config.guestLoginEnabled = false;
    container->setState(cloud::appConfigProvider, config);
    EXPECT_FALSE(shownItem("guestSection"));
}

TEST_F(AccountViews, TheCloudSetupPageShowsTheRecordedErrorOrWhyThereIsNone) {
    load("qrc:/Tavix/Account/CloudSetupScreen.qml");
    EXPECT_EQ(
        find("errorText")->property("text").toString(),
        u"لم تُسجَّل رسالة خطأ — غالباً لم يُضبط TAVIX_CLOUD_PROJECT_ID أو TAVIX_CLOUD_API_KEY عند بناء التطبيق."_s);

    // The unreachable co_return turns the lambda into a coroutine, so it can return QCoro::Task
    // while its body always throws.
    cloud::CloudBootstrap::setInitializer([]() -> QCoro::Task<void> {
        throw std::runtime_error("project id is empty");
        co_return;
    });
    // A throwing initializer makes init report false and records the exception's text, which the
    // reloaded page then shows instead of the fallback text.
    EXPECT_FALSE(test::waitFor(cloud::CloudBootstrap::init()));
    load("qrc:/Tavix/Account/CloudSetupScreen.qml");
    EXPECT_EQ(find("errorText")->property("text").toString(), u"project id is empty"_s);
}

TEST_F(AccountViews, TheVerificationAndPasswordPagesBuild) {
    // The fake auth's e-mail is what the verification page shows, and resending starts enabled.
    cloud->auth->email = u"sara@example.com"_s;
    load("qrc:/Tavix/Account/VerifyEmailScreen.qml");
    EXPECT_EQ(find("accountEmail")->property("text").toString(), u"sara@example.com"_s);
    EXPECT_TRUE(find("resend")->isEnabled());

    load("qrc:/Tavix/Account/CreatePasswordScreen.qml");
    view()->show();
    // With an e-mail on the account, the password page hides its e-mail field, and the relogin
    // button stays hidden until a save fails.
    EXPECT_FALSE(shownItem("emailField"));
    EXPECT_FALSE(shownItem("relogin"));
}

} // namespace
