/*
 * Drives RootController through its screens against a fake cloud, a database whose opening the
 * test controls, and a build number the fixture holds back. It checks the gate texts, then loads
 * the root QML view to check that the runner chain is built once per entry into the ready state
 * and torn down when leaving it. It also checks the runners' order, timings and guest rule under
 * the fixture's clock. shows() polls for up to 2 s, so each expectation waits for the screen to
 * settle rather than reading it once.
 */
#include "app/gates/root_controller.h"
#include "app/gates/root_state.h"
#include "app/gates/runner_chain.h"
#include "core/cloud/account.h"
#include "core/settings/app_preferences.h"
#include "core/state/view_container.h"
#include "features/notifications/runners/alerts_runner.h"
#include "support/container_fixture.h"
#include "support/fake_cloud.h"
#include "ui/theme/app_style.h"

#include <QCoroSignal>
#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>
#include <tavix/qml_imports.h>

using namespace tavix;
using namespace tavix::gates;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A database whose opening the test finishes (or fails), a build number it can hold back, and
// the cloud double.
class Gates : public test::ContainerTest {
protected:
    // The fake cloud is built on the container before the overrides. The build number provider is
    // replaced by a coroutine that waits while holdBuild is true, so any gate needing the build
    // stays at "buildLoading" until releaseBuild().
    void SetUp() override {
        ContainerTest::SetUp();
        cloud = std::make_unique<test::FakeCloud>(*container);
        holdAppDatabase();
        container->overrideWith(cloud::appBuildNumberProvider,
                                [this](state::Ref &) -> QCoro::Task<std::optional<int>> {
                                    // A loop rather than one wait: the flag is checked again after
                                    // each signal, so a name change while holdBuild is still true
                                    // keeps waiting.
                                    while (holdBuild) {
                                        co_await qCoro(&buildGate, &QObject::objectNameChanged);
                                    }
                                    // The number is read only after release, so a test may change
                                    // cloud->buildNumber (as AnUnreadableBuildNumberNeverBlocks
                                    // sets it to nullopt) before releasing.
                                    const std::optional<int> number = cloud->buildNumber;
                                    co_return number;
                                });
    }
    void TearDown() override {
        // The cloud double is dropped before the base fixture's TearDown runs.
        cloud.reset();
        ContainerTest::TearDown();
    }
    void openDatabase() { openAppDatabase(); }
    void releaseBuild() {
        holdBuild = false;
        // The flag is cleared first, then a dot is appended so the name always differs. Qt emits
        // objectNameChanged only on an actual change, so each call wakes the waiting coroutine.
        buildGate.setObjectName(buildGate.objectName() + u'.');
    }
    // Waits for the screen to settle on `name`.
    static ::testing::AssertionResult shows(RootController &root, const char *name) {
        const QString expected = QString::fromLatin1(name);
        if (test::waitUntil([&] { return root.screen() == expected; }, std::chrono::milliseconds(2000))) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "shows " << root.screen().toStdString() << ", not " << name;
    }

    std::unique_ptr<test::FakeCloud> cloud;
    QObject buildGate;
    bool holdBuild = true;
};

// Only role, disabled and guest are set; every other profile field keeps its default.
cloud::AccountProfile profileOf(cloud::UserRole role, bool disabled = false, bool guest = false) {
    cloud::AccountProfile profile;
    profile.role = role;
    profile.disabled = disabled;
    profile.guest = guest;
    return profile;
}

} // namespace

// The expected order is databaseOpening, identityLoading, identityFailed, signedOut,
// accountDeleting, verifyEmail, createPassword, profileLoading, profileFailed, suspended,
// buildLoading, updateRequired, then ready.
TEST_F(Gates, EveryStateInItsOrder) {
    RootController root(*container);
    EXPECT_TRUE(shows(root, "databaseOpening"));
    openDatabase();
    EXPECT_TRUE(shows(root, "identityLoading"));

    cloud->setUid(cloud::UidStream::failure(std::make_exception_ptr(std::runtime_error("network down"))));
    EXPECT_TRUE(shows(root, "identityFailed"));
    EXPECT_EQ(root.errorText(), u"لا يوجد اتصال بالإنترنت"_s);
    const int subscriptions = cloud->uidSubscriptions;
    // A retry must subscribe to the uid stream exactly once more.
    root.retryIdentity();
    EXPECT_EQ(cloud->uidSubscriptions, subscriptions + 1);

    cloud->signOut();
    EXPECT_TRUE(shows(root, "signedOut"));

    // Both confirmations are requested and the profile is left loading, so once deletion ends the
    // screens pass through verifyEmail and createPassword to profileLoading.
    cloud->auth->emailToVerify = true;
    cloud->auth->passwordToCreate = true;
    cloud->setProfile(cloud::ProfileStream::loading());
    cloud->setUid(cloud::UidStream::data(u"u1"_s));
    // While the deletion flag is true it is shown ahead of the email check.
    container->setState(cloud::accountDeletionInProgressProvider, true);
    EXPECT_TRUE(shows(root, "accountDeleting"));
    container->setState(cloud::accountDeletionInProgressProvider, false);
    EXPECT_TRUE(shows(root, "verifyEmail"));
    root.emailVerified(); // the service may still ask: the confirmation wins
    EXPECT_TRUE(shows(root, "createPassword"));
    root.passwordCreated();
    EXPECT_TRUE(shows(root, "profileLoading"));

    cloud->setProfile(cloud::ProfileStream::failure(std::make_exception_ptr(std::runtime_error("PERMISSION_DENIED"))));
    EXPECT_TRUE(shows(root, "profileFailed"));
    // A permission text is classed as an access problem while errorRaw keeps the text unchanged.
    EXPECT_EQ(root.problemKind(), u"access"_s);
    EXPECT_EQ(root.errorRaw(), u"PERMISSION_DENIED"_s);

    cloud->setProfile(cloud::ProfileStream::data(profileOf(cloud::UserRole::operator_, /*disabled=*/true)));
    EXPECT_TRUE(shows(root, "suspended"));

    // The minimum of 70 is above the current build, which the update text reports as 66; the gate
    // waits at buildLoading until the build is released.
    cloud->setConfig(70);
    cloud->setProfile(cloud::ProfileStream::data(profileOf(cloud::UserRole::moderator)));
    EXPECT_TRUE(shows(root, "buildLoading"));
    releaseBuild();
    EXPECT_TRUE(shows(root, "updateRequired"));
    // The expected link is the download page with everything up to and including the first "//"
    // removed.
    EXPECT_EQ(root.updateText(), u"إصدارك الحالي (66) أقدم من الحد الأدنى المسموح (70).\nحمّل النسخة الجديدة من: "_s +
                                     downloadPageUrl().mid(downloadPageUrl().indexOf(u"//"_s) + 2));

    // A minimum of 60 is below 66, so the same profile reaches ready.
    cloud->setConfig(60);
    EXPECT_TRUE(shows(root, "ready"));

    // Signing in as someone else asks the confirmations again.
    cloud->setUid(cloud::UidStream::data(u"u2"_s));
    // The confirmation flags are still set, so a new uid asks for the email check again.
    EXPECT_TRUE(shows(root, "verifyEmail"));
}

TEST_F(Gates, TheMinimumBuildBlocksAllButAdministratorsAndNeverWhatIsUnknown) {
    // The build is released before the root exists, so only the configuration and the role decide.
    openDatabase();
    releaseBuild();
    RootController root(*container);
    cloud->signIn(u"u1"_s, profileOf(cloud::UserRole::operator_));
    EXPECT_TRUE(shows(root, "ready")); // the configuration has not loaded yet
    // The second argument appears as the last line of the update text.
    cloud->setConfig(70, u"0100 000"_s);
    EXPECT_TRUE(shows(root, "updateRequired"));
    EXPECT_TRUE(root.updateText().endsWith(u"\nللاستفسار: 0100 000"_s));

    // Only administrators pass a minimum build the current build is below.
    const std::pair<cloud::UserRole, const char *> roles[] = {{cloud::UserRole::admin, "ready"},
                                                              {cloud::UserRole::moderator, "updateRequired"},
                                                              {cloud::UserRole::agent, "updateRequired"}};
    for (const auto &[role, expected] : roles) {
        cloud->setProfile(cloud::ProfileStream::data(profileOf(role)));
        EXPECT_TRUE(shows(root, expected));
    }
    // Suspension is decided before the build.
    cloud->setProfile(cloud::ProfileStream::data(profileOf(cloud::UserRole::agent, true)));
    EXPECT_TRUE(shows(root, "suspended"));
}

TEST_F(Gates, AnUnreadableBuildNumberNeverBlocks) {
    // Surrounding spaces are trimmed; zero, negative, non-numeric and empty text all give no
    // number.
    const std::pair<const char *, std::optional<int>> cases[] = {
        {"66", 66}, {" 7 ", 7}, {"0", std::nullopt}, {"-3", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}};
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(cloud::parseBuildNumber(QString::fromLatin1(text)), expected) << text;
    }
    // With no build number, even a minimum of 70 lets an operator reach ready.
    cloud->buildNumber = std::nullopt;
    openDatabase();
    releaseBuild();
    RootController root(*container);
    cloud->setConfig(70);
    cloud->signIn(u"u1"_s, profileOf(cloud::UserRole::operator_));
    EXPECT_TRUE(shows(root, "ready"));
}

TEST_F(Gates, AMissingProfileIsCreatedWithThePendingValuesAndAFailureOffersTheRetry) {
    openDatabase();
    releaseBuild();
    cloud->auth->email = u"a@b.c"_s;
    container->setState(cloud::pendingDisplayNameProvider, std::optional<QString>(u"سارة"_s));
    container->setState(cloud::pendingPhoneProvider, std::optional<QString>(u"0100"_s));
    // Creation fails first, so the screen stays at profileBootstrap with bootstrapFailed set.
    cloud->failEnsure = true;
    RootController root(*container);
    cloud->setUid(cloud::UidStream::data(u"u1"_s));
    cloud->setProfile(cloud::ProfileStream::data(std::nullopt));
    EXPECT_TRUE(shows(root, "profileBootstrap"));
    ASSERT_TRUE(test::waitUntil([&] { return root.bootstrapFailed(); }));
    EXPECT_EQ(root.errorText(), u"تعذر إنشاء الملف"_s);
    EXPECT_EQ(root.problemKind(), u"unexpected"_s);
    // The one call carries uid, the auth email, the pending name, the role user and the pending
    // phone, in that order.
    EXPECT_EQ(cloud->calls, QStringList{u"ensureProfile(u1,a@b.c,سارة,user,0100)"_s});
    // The pending values stay while the creation failed.
    EXPECT_TRUE(container->read(cloud::pendingPhoneProvider).has_value());

    cloud->failEnsure = false;
    // The retry makes a second call; only its success clears both pending values.
    root.retryProfile();
    EXPECT_TRUE(shows(root, "ready"));
    EXPECT_EQ(cloud->calls.size(), 2);
    EXPECT_FALSE(container->read(cloud::pendingDisplayNameProvider).has_value());
    EXPECT_FALSE(container->read(cloud::pendingPhoneProvider).has_value());
}

TEST_F(Gates, AFormerGuestIsUpgradedOncePerUser) {
    openDatabase();
    releaseBuild();
    // A guest profile on a non-anonymous account triggers the upgrade.
    cloud->auth->anonymous = false;
    cloud->auth->email = u"g@x.y"_s;
    RootController root(*container);
    cloud->signIn(u"g1"_s, profileOf(cloud::UserRole::operator_, false, /*guest=*/true));
    EXPECT_TRUE(shows(root, "ready"));
    cloud->setConfig(1); // the gate decides again
    cloud->setProfile(cloud::ProfileStream::data(profileOf(cloud::UserRole::operator_, false, true)));
    // Although the gate decided again for g1, exactly one upgrade call was made.
    EXPECT_EQ(cloud->calls, QStringList{u"upgradeGuest(g1,g@x.y,)"_s});
}

TEST_F(Gates, AFailedDatabaseShowsItsErrorAndTheRetryOpensItAgain) {
    // The database open fails with a disk error that errorText must carry.
    failAppDatabase();
    RootController root(*container);
    EXPECT_TRUE(shows(root, "databaseFailed"));
    EXPECT_TRUE(root.errorText().contains(u"disk I/O error"_s));
    openDatabase();
    // After the test lets the database open, retryDatabase moves the root past the failure to
    // identityLoading.
    root.retryDatabase();
    EXPECT_TRUE(shows(root, "identityLoading"));
}

TEST(GateTexts, ProfileProblemsAreToldApartByTheirText) {
    // Both the bracketed permission-denied form and PERMISSION_DENIED mean access; UNAVAILABLE or
    // a network error mean connection; anything else is unexpected.
    const std::pair<const char *, ProfileProblemKind> cases[] = {
        {"[cloud_firestore/permission-denied] no", ProfileProblemKind::access},
        {"PERMISSION_DENIED", ProfileProblemKind::access},
        {"UNAVAILABLE: try later", ProfileProblemKind::connection},
        {"a network error", ProfileProblemKind::connection},
        {"boom", ProfileProblemKind::unexpected},
    };
    for (const auto &[text, kind] : cases) {
        EXPECT_EQ(profileProblemKind(QString::fromLatin1(text)), kind) << text;
    }
    // The link is shown without its scheme, and an empty contact adds no further line.
    EXPECT_EQ(updateRequiredText(5, 9, u"https://example.org/get"_s, {}),
              u"إصدارك الحالي (5) أقدم من الحد الأدنى المسموح (9).\nحمّل النسخة الجديدة من: example.org/get"_s);
}

// The chain of runners, as the root view builds it.
class RootView : public Gates {
protected:
    void SetUp() override {
        Gates::SetUp();
        importQmlModules();
        theme::useAppStyle(QDir(test::binDir()).filePath(u"data"_s));
        // The view container is set before Root.qml loads and is cleared in TearDown only after
        // the view is destroyed.
        state::setViewContainer(container.get());
        view = std::make_unique<QQuickView>();
        prepareQmlEngine(*view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(900, 700);
        view->setSource(QUrl(u"qrc:/Tavix/Gates/Root.qml"_s));
        // A failed load reports the first QML error.
        ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    }
    void TearDown() override {
        view.reset();
        state::setViewContainer(nullptr);
        Gates::TearDown();
    }
    // Dereferenced without a check, so the root object must hold a RootController.
    RootController &gates() { return *view->rootObject()->findChild<RootController *>(); }
    QQuickItem *find(const char *name) { return view->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name)); }

    std::unique_ptr<QQuickView> view;
};

TEST_F(RootView, TheRunnerChainIsBuiltOncePerEntryIntoTheReadyStateAndStopsWhenItEnds) {
    EXPECT_NE(find("splash"), nullptr);
    openDatabase();
    releaseBuild();
    // The build counter is process-wide, so only its growth from `before` is compared.
    const int before = RunnerChain::builtCount();
    cloud->signIn(u"u1"_s, profileOf(cloud::UserRole::operator_));
    ASSERT_TRUE(shows(gates(), "ready"));
    ASSERT_TRUE(test::waitUntil([&] { return find("runnerChain") != nullptr; }));
    EXPECT_EQ(RunnerChain::builtCount(), before + 1);
    // The timer count is kept so that tearing down the chain can be shown to stop timers.
    const int timers = clock->activeTimerCount();
    // The periodic runners, and the first-frame run unless an earlier chain of this process had it.
    EXPECT_GE(timers, BackgroundRunner::firstFrameRunDone() ? 4 : 5);

    // The gates decide again on every change; the chain stays.
    QQuickItem *chain = find("runnerChain");
    // Configuration, profile, the email override and a loading profile that still holds a value
    // each make the gates decide again. The item and the build count must stay the same.
    cloud->setConfig(10);
    cloud->setProfile(cloud::ProfileStream::data(profileOf(cloud::UserRole::operator_)));
    container->setState(gates::emailVerifiedOverrideProvider, true);
    cloud->setProfile(cloud::ProfileStream::loading(profileOf(cloud::UserRole::operator_))); // polled again
    QCoreApplication::processEvents();
    EXPECT_EQ(find("runnerChain"), chain);
    EXPECT_EQ(RunnerChain::builtCount(), before + 1);

    cloud->signOut();
    ASSERT_TRUE(shows(gates(), "signedOut"));
    // The view removes the chain's item with a deferred delete.
    ASSERT_TRUE(test::waitUntil([&] {
        // Deferred deletes are flushed on every poll until no chain is alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return RunnerChain::aliveCount() == 0;
    }));
    EXPECT_LT(clock->activeTimerCount(), timers);

    // Entering ready again builds a second chain.
    cloud->signIn(u"u1"_s, profileOf(cloud::UserRole::operator_));
    ASSERT_TRUE(shows(gates(), "ready"));
    ASSERT_TRUE(test::waitUntil([&] { return RunnerChain::builtCount() == before + 2; }));
}

TEST(RunnerChain, TheRunnersTheirOrderAndTimings) {
    QStringList names;
    for (const RunnerSchedule &schedule : rootRunnerSchedules()) {
        names << schedule.name;
    }
    // The order of the names is the order of the runners in the chain.
    EXPECT_EQ(names, (QStringList{u"PushRunner"_s, u"AutoBackupRunner"_s, u"RouterAutoBackupRunner"_s,
                                  u"UsageSamplerRunner"_s, u"AlertsRunner"_s, u"AdminAlertsRunner"_s,
                                  u"DeliveryAutoUploadRunner"_s, u"RouterHealthRunner"_s, u"AutoInstallRunner"_s}));
    const auto &s = rootRunnerSchedules();
    // For example, index 2 (RouterAutoBackupRunner) first runs after 30 s, then every 10800 s;
    // index 7 and 8 only have their first delays checked.
    EXPECT_EQ(s[2].firstDelay, 30s);
    EXPECT_EQ(s[2].period, 10800s);
    EXPECT_EQ(s[3].firstDelay, 30s);
    EXPECT_EQ(s[3].period, 300s);
    EXPECT_EQ(s[4].firstDelay, 20s);
    EXPECT_EQ(s[4].period, 180s);
    EXPECT_EQ(s[6].firstDelay, 25s);
    EXPECT_EQ(s[6].period, 300s);
    EXPECT_EQ(s[7].firstDelay, 2s);
    EXPECT_EQ(s[8].firstDelay, 4s);
}

TEST_F(Gates, PeriodicRunnersTurnOnTheClockButNotForAGuest) {
    // Built directly on the fixture's container and driven by its clock, without the QML view.
    RunnerChain chain(*container);
    // The alerts rows are runners of their own, with their work.
    EXPECT_NE(qobject_cast<const notifications::PushRunner *>(chain.runners()[0].get()), nullptr);
    EXPECT_NE(qobject_cast<const notifications::AlertsRunner *>(chain.runners()[4].get()), nullptr);
    EXPECT_NE(qobject_cast<const notifications::AdminAlertsRunner *>(chain.runners()[5].get()), nullptr);
    // The delivery upload row: first after 25 s, then every 300 s, never for a guest. (The usage
    // sampler turns for a guest too and refuses inside its turn.)
    const BackgroundRunner &delivery = *chain.runners()[6];
    // At 24 s the delivery row has not turned, one more second reaches its first turn at 25 s, and
    // 300 s later it turns again.
    clock->advance(24s);
    EXPECT_EQ(delivery.turns(), 0);
    clock->advance(1s);
    EXPECT_EQ(delivery.turns(), 1);
    clock->advance(300s);
    EXPECT_EQ(delivery.turns(), 2);
    // After a guest signs in, a further 300 s adds no turn.
    account->signInAsGuest();
    clock->advance(300s);
    EXPECT_EQ(delivery.turns(), 2);
}
