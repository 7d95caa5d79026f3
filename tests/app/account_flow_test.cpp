// The whole application on a fresh machine without cloud settings, driven offscreen against the
// local back ends on real database files in the test's home: registration to the home shell,
// a restart that stays signed in, the guest entry with its refused writes and its upgrade, and
// the account tab's profile save and sign-out.

#include "app/application.h"
#include "app/home/home_shell_controller.h"
#include "core/cloud/account.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/cloud/live_data.h"
#include "core/db/database_factory.h"
#include "core/security/guest_guard.h"
#include "core/security/lock_exceptions.h"
#include "features/account/account_screen_controller.h"
#include "features/account/auth_screen_controller.h"
#include "features/account/guest_block_controller.h"
#include "features/account/guest_upgrade_controller.h"
#include "features/onboarding/onboarding_controller.h"
#include "host/api/plugin_registry.h"
#include "host/plugins/secure_storage_keychain.h"
#include "support/test_paths.h"
#include "support/wait.h"
#include "ui/theme/app_style.h"

#include <QDir>
#include <QQuickItem>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <tavix/qml_imports.h>

using namespace tavix;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The host's plug-ins live as long as the process, as they do in the host: work an ended run
// left in flight (a settings read on its database worker) may still reach them in the next run.
host::PluginRegistry &processPlugins() {
    static host::PluginRegistry *registry = [] {
        auto *plugins = new host::PluginRegistry;
        // Sessions are kept in the desktop's credential store, as the host arranges.
        host::registerSecureStorage(*plugins);
        return plugins;
    }();
    return *registry;
}

// One run of the application in a window of its own; ending it is closing the application.
class AppRun {
public:
    AppRun() {
        cloud::CloudBootstrap::resetForTests();
        importQmlModules();
        view = std::make_unique<QQuickView>();
        prepareQmlEngine(*view->engine());
        theme::useAppStyle(QDir(test::binDir()).filePath(u"data"_s));
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(1280, 860);
        host::HostContext context;
        context.view = view.get();
        context.plugins = &processPlugins();
        context.rootReady = [this] { ready = true; };
        context.fail = [](const std::string &reason) { ADD_FAILURE() << reason; };
        // The engine owns the application, as the host's entry point arranges.
        application = new app::Application(context, view->engine());
        test::waitFor(application->start());
        EXPECT_TRUE(ready);
        view->show();
    }
    ~AppRun() {
        view.reset();
        cloud::CloudBootstrap::resetForTests();
    }

    // By its object name; tabs built by a repeater are only found through the item tree.
    template <typename T = QQuickItem> T *find(const QString &name) const {
        if (T *found = view->rootObject()->findChild<T *>(name)) {
            return found;
        }
        return inItems<T>(view->contentItem(), name);
    }
    template <typename T> static T *inItems(QQuickItem *item, const QString &name) {
        if (T *found = item->findChild<T *>(name)) {
            return found;
        }
        for (QQuickItem *child : item->childItems()) {
            if (T *found = inItems<T>(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    bool shows(const QString &name) const {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // Waits until the item named `name` is shown (registration hashes take a while).
    ::testing::AssertionResult reaches(const QString &name, std::chrono::milliseconds limit = 15s) const {
        if (test::waitUntil([&] { return shows(name); }, limit)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "never showed " << name.toStdString();
    }
    state::ProviderContainer &container() { return application->container(); }
    std::optional<cloud::AccountProfile> profile() { return container().read(cloud::myProfileProvider); }

    std::unique_ptr<QQuickView> view;
    app::Application *application = nullptr;
    bool ready = false;
};

// The first object of type T held by an item of the window, overlays included.
template <typename T> T *heldInWindow(QQuickItem *item) {
    if (T *held = item->findChild<T *>(QString(), Qt::FindDirectChildrenOnly)) {
        return held;
    }
    for (QQuickItem *child : item->childItems()) {
        if (T *held = heldInWindow<T>(child)) {
            return held;
        }
    }
    return nullptr;
}

// A write the guest guard refuses, as every store asks it.
bool refusedWrite(AppRun &run) {
    try {
        run.container().read(security::guestGuardProvider)->ensureNotGuest(u"routers.save"_s);
    } catch (const security::GuestModeException &) {
        return true;
    }
    return false;
}

account::AuthScreenController *authForm(const AppRun &run) {
    QQuickItem *screen = run.find(u"signIn"_s);
    return screen ? screen->findChild<account::AuthScreenController *>() : nullptr;
}

// Registers an account on the sign-in screen's form with the password "secret-12".
void registerOn(account::AuthScreenController &form, const QString &name, const QString &email) {
    form.setRegisterMode(true);
    form.setProperty("name", name);
    form.setProperty("phone", u"01012345678"_s);
    form.setProperty("email", email);
    form.setProperty("password", u"secret-12"_s);
    form.submit();
}

} // namespace

TEST(AccountFlow, RegistrationOnboardingHomeThenARestartStaysSignedIn) {
    db::configureDatabaseFactory();
    QString uid;
    {
        AppRun run;
        ASSERT_TRUE(run.reaches(u"signIn"_s));
        account::AuthScreenController *form = authForm(run);
        ASSERT_NE(form, nullptr);
        registerOn(*form, u"سالم العلي"_s, u" Salem@Example.com "_s);

        // The profile is made from what the form held, then the introduction pages show.
        ASSERT_TRUE(run.reaches(u"onboarding"_s));
        const std::optional<cloud::AccountProfile> profile = run.profile();
        ASSERT_TRUE(profile);
        uid = profile->uid;
        EXPECT_EQ(profile->displayName, u"سالم العلي"_s);
        EXPECT_EQ(profile->phone, u"01012345678"_s);
        EXPECT_EQ(profile->email, u"salem@example.com"_s);
        EXPECT_FALSE(profile->guest);
        EXPECT_EQ(run.container().read(cloud::pendingDisplayNameProvider), std::nullopt);

        auto *pages = run.find(u"onboarding"_s)->findChild<onboarding::OnboardingController *>();
        ASSERT_NE(pages, nullptr);
        for (int page = 1; page <= pages->count(); ++page) {
            EXPECT_EQ(pages->index(), page - 1);
            pages->next();
        }
        ASSERT_TRUE(run.reaches(u"homeShell"_s));
        EXPECT_FALSE(run.shows(u"guestBanner"_s));
        EXPECT_TRUE(run.find(u"sessionGuard"_s));
        EXPECT_TRUE(run.find(u"telemetryReporter"_s));
    }
    {
        // The next start goes straight to the home shell of the same account.
        AppRun run;
        ASSERT_TRUE(run.reaches(u"homeShell"_s));
        EXPECT_FALSE(run.shows(u"signIn"_s));
        ASSERT_TRUE(run.profile());
        EXPECT_EQ(run.profile()->uid, uid);
    }
}

TEST(AccountFlow, AGuestSeesTheBannerAndItsPillOneSheetPerRefusalAndUpgradesKeepingItsUid) {
    db::configureDatabaseFactory();
    AppRun run;
    ASSERT_TRUE(run.reaches(u"signIn"_s));
    account::AuthScreenController *form = authForm(run);
    ASSERT_NE(form, nullptr);
    form->enterAsGuest();
    ASSERT_TRUE(run.reaches(u"onboarding"_s));
    run.find(u"onboarding"_s)->findChild<onboarding::OnboardingController *>()->skip();
    ASSERT_TRUE(run.reaches(u"homeShell"_s));
    ASSERT_TRUE(run.reaches(u"guestBanner"_s));
    EXPECT_TRUE(run.profile()->guest);
    EXPECT_TRUE(run.container().read(cloud::isGuestProvider));
    // An empty vault: the demonstration data, named on the banner.
    auto *shell = run.find(u"homeShell"_s)->findChild<home::HomeShellController *>();
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return shell->showcasePill(); }));

    // Two refusals in one frame open one sheet.
    QObject *sheet = run.find<QObject>(u"guestUpgradeSheet"_s);
    ASSERT_NE(sheet, nullptr);
    QSignalSpy opened(sheet, SIGNAL(opened()));
    EXPECT_TRUE(refusedWrite(run));
    EXPECT_TRUE(refusedWrite(run));
    ASSERT_TRUE(opened.wait(3000));
    test::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(opened.size(), 1);
    // None 0.5 s after it closed, one 1.5 s after.
    QMetaObject::invokeMethod(sheet, "close");
    ASSERT_TRUE(test::waitUntil([] { return account::GuestBlockController::lastClosedAt().has_value() &&
                                            !account::GuestBlockController::sheetOpen(); }));
    test::waitUntil([] { return false; }, 500ms);
    EXPECT_TRUE(refusedWrite(run));
    test::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(opened.size(), 1);
    test::waitUntil([] { return false; }, 700ms);
    EXPECT_TRUE(refusedWrite(run));
    ASSERT_TRUE(opened.wait(3000));

    // The account it creates keeps the guest's user id, and the banner goes for good.
    const QString uid = run.profile()->uid;
    auto *upgrade = heldInWindow<account::GuestUpgradeController>(run.view->contentItem());
    ASSERT_NE(upgrade, nullptr);
    upgrade->setFields(u"سالم العلي"_s, u"salem.guest@example.com"_s, u"secret-12"_s);
    upgrade->create();
    ASSERT_TRUE(test::waitUntil([&] { return !run.shows(u"guestBanner"_s); }, 15s));
    EXPECT_EQ(*run.container().read(cloud::authUidProvider).value(), uid);
    EXPECT_FALSE(run.container().read(cloud::isGuestProvider));
    // Through the next profile read nothing treats the account as a guest again.
    bool guestAgain = false;
    cloud::LiveRefresh::instance().fire();
    test::waitUntil([&] {
        guestAgain = guestAgain || run.shows(u"guestBanner"_s) || run.container().read(cloud::isGuestProvider);
        return false;
    }, 3s);
    EXPECT_FALSE(guestAgain);
    ASSERT_TRUE(run.profile());
    EXPECT_FALSE(run.profile()->guest);
    EXPECT_EQ(run.profile()->email, u"salem.guest@example.com"_s);
}

TEST(AccountFlow, AnAccountRegisteredAfterAGuestSignedOutIsNeverShownAsAGuest) {
    db::configureDatabaseFactory();
    AppRun run;
    ASSERT_TRUE(run.reaches(u"signIn"_s));
    authForm(run)->enterAsGuest();
    ASSERT_TRUE(run.reaches(u"onboarding"_s));
    run.find(u"onboarding"_s)->findChild<onboarding::OnboardingController *>()->skip();
    ASSERT_TRUE(run.reaches(u"guestBanner"_s));
    const QString guestUid = run.profile()->uid;
    test::waitFor(run.container().read(cloud::authServiceProvider)->signOut());
    ASSERT_TRUE(run.reaches(u"signIn"_s));

    account::AuthScreenController *form = authForm(run);
    ASSERT_NE(form, nullptr);
    registerOn(*form, u"سالم العلي"_s, u"salem.after@example.com"_s);
    // From the registration on, through the home shell and its next profile read, nothing
    // treats the new account as a guest.
    bool shownAsGuest = false;
    auto watch = [&] {
        shownAsGuest = shownAsGuest || run.shows(u"guestBanner"_s) || account::GuestBlockController::sheetOpen() ||
                       (run.container().read(cloud::authUidProvider).hasData() &&
                        *run.container().read(cloud::authUidProvider).value() &&
                        run.container().read(cloud::isGuestProvider));
    };
    ASSERT_TRUE(test::waitUntil([&] {
        watch();
        if (run.shows(u"onboarding"_s)) {
            run.find(u"onboarding"_s)->findChild<onboarding::OnboardingController *>()->skip();
        }
        return run.shows(u"homeShell"_s);
    }, 15s));
    cloud::LiveRefresh::instance().fire();
    test::waitUntil([&] {
        watch();
        return false;
    }, 2s);
    EXPECT_FALSE(shownAsGuest);
    ASSERT_TRUE(run.profile());
    EXPECT_NE(run.profile()->uid, guestUid);
    EXPECT_FALSE(run.profile()->guest);
}

TEST(AccountFlow, TheAccountTabSavesTheProfileShownAtTheNextPollAndSignsOutToTheSignInScreen) {
    db::configureDatabaseFactory();
    AppRun run;
    ASSERT_TRUE(run.reaches(u"signIn"_s));
    account::AuthScreenController *form = authForm(run);
    ASSERT_NE(form, nullptr);
    registerOn(*form, u"سالم"_s, u"salem.tab@example.com"_s);
    ASSERT_TRUE(run.reaches(u"onboarding"_s));
    run.find(u"onboarding"_s)->findChild<onboarding::OnboardingController *>()->skip();
    ASSERT_TRUE(run.reaches(u"homeShell"_s));
    run.find(u"homeShell"_s)->findChild<home::HomeShellController *>()->selectTab(3);
    ASSERT_TRUE(run.reaches(u"accountBody"_s));
    auto *screen = run.find(u"accountScreen"_s)->findChild<account::AccountScreenController *>();
    ASSERT_NE(screen, nullptr);
    QQuickItem *name = run.find(u"nameField"_s);
    ASSERT_TRUE(test::waitUntil([&] { return name->property("text").toString() == u"سالم"_s; }));

    name->setProperty("text", u"سالم العلي"_s);
    QMetaObject::invokeMethod(run.find(u"saveProfile"_s), "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return !screen->saving() && run.profile()->displayName == u"سالم العلي"_s; }));
    cloud::LiveRefresh::instance().fire();
    EXPECT_TRUE(test::waitUntil([&] { return screen->title() == u"سالم العلي"_s; }));

    // Signing out asks first; "خروج" goes back to the sign-in screen.
    QMetaObject::invokeMethod(run.find(u"signOut"_s), "clicked");
    ASSERT_TRUE(run.reaches(u"confirmButton"_s, 5s));
    EXPECT_TRUE(*run.container().read(cloud::authUidProvider).value());
    QMetaObject::invokeMethod(run.find(u"confirmButton"_s), "clicked");
    ASSERT_TRUE(run.reaches(u"signIn"_s));
    EXPECT_FALSE(run.shows(u"homeShell"_s));
    EXPECT_FALSE(*run.container().read(cloud::authUidProvider).value());
}
