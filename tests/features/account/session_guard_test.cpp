// The session guard and the telemetry reporter over the local back ends: two devices signed in
// to one account through one local back end's file, each with its own device id.

#include "domain/router_status/system_monitor.h"
#include "core/cloud/account_repository.h"
#include "core/cloud/device_id.h"
#include "core/cloud/document_account_repository.h"
#include "core/cloud/local_cloud_database.h"
#include "features/account/session_guard_controller.h"
#include "features/account/telemetry_reporter_controller.h"
#include "support/container_fixture.h"
#include "support/local_cloud.h"
#include "ui/kit/snack.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::account;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The repository with every telemetry report noted as "board|identity|version".
class RecordingRepository final : public cloud::DocumentAccountRepository {
public:
    using DocumentAccountRepository::DocumentAccountRepository;
    QCoro::Task<> reportTelemetry(QString uid, int appBuild, QString deviceInfo, QString routerBoard,
                                  QString routerIdentity, QString routerVersion) override {
        reports << routerBoard + u'|' + routerIdentity + u'|' + routerVersion;
        builds << appBuild;
        devices << deviceInfo;
        return DocumentAccountRepository::reportTelemetry(uid, appBuild, deviceInfo, routerBoard, routerIdentity,
                                                          routerVersion);
    }
    QStringList reports;
    QList<int> builds;
    QStringList devices;
};

class Device {
public:
    Device(state::ProviderContainer &container, std::shared_ptr<db::AppDatabase> app, QString deviceId)
        : container(container) {
        container.overrideWith(db::appDatabaseProvider,
                               [app](state::Ref &) -> QCoro::Task<std::shared_ptr<db::AppDatabase>> {
                                   std::shared_ptr<db::AppDatabase> opened = app;
                                   co_return opened;
                               });
        container.overrideWith(cloud::localDeviceIdProvider, [deviceId](state::Ref &) -> QCoro::Task<QString> {
            const QString id = deviceId;
            co_return id;
        });
    }
    void listen() {
        subscriptions.push_back(container.listen(cloud::authUidProvider, [] {}));
        subscriptions.push_back(container.listen(cloud::myProfileProvider, [] {}));
        test::waitUntil([&] { return container.read(cloud::authUidProvider).hasData(); });
    }
    std::optional<QString> uid() { return *container.read(cloud::authUidProvider).value(); }
    std::optional<cloud::AccountProfile> profile() { return container.read(cloud::myProfileProvider); }
    std::shared_ptr<cloud::AuthService> auth() { return container.read(cloud::authServiceProvider); }
    std::shared_ptr<cloud::AccountRepository> repository() { return container.read(cloud::accountRepositoryProvider); }
    // What the sign-in screen and the root gate do: the sign-in, the session claim raised, the
    // profile created and read.
    void enter(QCoro::Task<QString> signIn, bool guest = false) {
        const QString id = test::waitFor(std::move(signIn));
        container.setState(cloud::pendingSessionClaimProvider, true);
        test::waitFor(repository()->ensureProfile(id, auth()->currentEmail().value_or(QString()), u"المالك"_s, guest, {}));
        container.invalidate(cloud::myProfileStreamProvider);
        test::waitUntil([&] { return profile() && profile()->uid == id; });
    }
    QString storedSessionDevice() {
        return test::waitFor(repository()->getProfile(*uid()))->sessionDevice;
    }

    state::ProviderContainer &container;
    std::vector<state::Subscription> subscriptions;
};

class SessionGuard : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        ASSERT_TRUE(test::startLocalCloud());
        test::useLocalCloud(*container, std::make_shared<security::InMemorySecretStore>());
        a = std::make_unique<Device>(*container, app, u"dA"_s);
        a->listen();
        ui_kit::AppSnack::instance().attachHost();
        ui_kit::AppSnack::instance().hide();
    }
    void TearDown() override {
        ui_kit::AppSnack::instance().hide();
        ui_kit::AppSnack::instance().detachHost();
        b.reset();
        otherContainer.reset();
        a.reset();
        ContainerTest::TearDown();
        cloud::CloudBootstrap::resetForTests();
    }
    // A second device over the first one's local back end file.
    void startSecondDevice() {
        otherContainer = std::make_unique<state::ProviderContainer>();
        otherContainer->overrideWithValue(db::dbProvider, db());
        otherContainer->overrideWithValue(appClockProvider, std::shared_ptr<AppClock>(clock));
        test::useLocalCloud(*otherContainer, std::make_shared<security::InMemorySecretStore>(),
                            future(cloud::localCloudDatabaseProvider));
        b = std::make_unique<Device>(*otherContainer, app, u"dB"_s);
        b->listen();
    }
    // One profile poll on both devices.
    void poll() {
        clock->advance(10s);
        test::waitUntil([] { return false; }, 300ms);
    }

    std::unique_ptr<Device> a;
    std::unique_ptr<state::ProviderContainer> otherContainer;
    std::unique_ptr<Device> b;
};

} // namespace

TEST_F(SessionGuard, ASignInOnTheSecondDeviceSignsTheFirstOutWithinOnePoll) {
    SessionGuardController guardA(*container);
    a->enter(a->auth()->registerUser(u"owner@example.com"_s, u"secret-12"_s, u"المالك"_s));
    guardA.check();
    ASSERT_TRUE(test::waitUntil([&] { return a->storedSessionDevice() == u"dA"_s; }));
    EXPECT_FALSE(container->read(cloud::pendingSessionClaimProvider));

    startSecondDevice();
    // The guard comes with the home shell, once the gate has the signed-in profile.
    b->enter(b->auth()->signIn(u"owner@example.com"_s, u"secret-12"_s));
    SessionGuardController guardB(*otherContainer);
    guardB.check();
    ASSERT_TRUE(test::waitUntil([&] { return b->storedSessionDevice() == u"dB"_s; }));
    // Until its next profile poll the first device stays signed in.
    EXPECT_TRUE(a->uid());
    EXPECT_FALSE(ui_kit::AppSnack::instance().visible());

    poll();
    ASSERT_TRUE(test::waitUntil([&] { return !a->uid(); }));
    EXPECT_EQ(ui_kit::AppSnack::instance().message(), SessionGuardController::signedOutNotice);
    EXPECT_FALSE(guardA.signingOut());
    poll();
    EXPECT_TRUE(b->uid());
    EXPECT_EQ(b->storedSessionDevice(), u"dB"_s);
}

TEST_F(SessionGuard, AGuestIsNeverClaimedNorSignedOut) {
    SessionGuardController guard(*container);
    a->enter(a->auth()->signInAnonymously(), /*guest=*/true);
    guard.check();
    test::waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(a->storedSessionDevice(), QString());
    // The claim waits for the account to become a full one.
    EXPECT_TRUE(container->read(cloud::pendingSessionClaimProvider));

    test::waitFor(a->repository()->claimSession(*a->uid(), u"dOther"_s));
    poll();
    EXPECT_TRUE(a->uid());
    EXPECT_FALSE(ui_kit::AppSnack::instance().visible());
}

TEST_F(SessionGuard, TheSameOrNoSessionDeviceLeavesTheDeviceSignedIn) {
    SessionGuardController guard(*container);
    a->enter(a->auth()->registerUser(u"owner@example.com"_s, u"secret-12"_s, u"المالك"_s));
    container->setState(cloud::pendingSessionClaimProvider, false);
    // No device ever claimed the account.
    guard.check();
    poll();
    EXPECT_TRUE(a->uid());
    test::waitFor(a->repository()->claimSession(*a->uid(), u"dA"_s));
    poll();
    EXPECT_TRUE(a->uid());
    EXPECT_FALSE(ui_kit::AppSnack::instance().visible());
}

namespace {

class Telemetry : public SessionGuard {
protected:
    void SetUp() override {
        test::ContainerTest::SetUp();
        ASSERT_TRUE(test::startLocalCloud());
        test::useLocalCloud(*container, std::make_shared<security::InMemorySecretStore>());
        container->overrideWith(cloud::accountRepositoryProvider,
                                [this](state::Ref &ref) -> std::shared_ptr<cloud::AccountRepository> {
                                    recording = std::make_shared<RecordingRepository>(
                                        ref.watch(cloud::documentStoreProvider), ref.watch(appClockProvider),
                                        cloud::AccountStoreKind::local);
                                    return recording;
                                });
        container->overrideWith(cloud::appBuildNumberProvider,
                                [](state::Ref &) -> QCoro::Task<std::optional<int>> { co_return 57; });
        a = std::make_unique<Device>(*container, app, u"dA"_s);
        a->listen();
        ui_kit::AppSnack::instance().attachHost();
    }
    void status(bool connected, bool demo, QString board, QString version) {
        router_status::SystemStatus status;
        status.connected = connected;
        status.isDemo = demo;
        mikrotik::RouterResource resource;
        resource.boardName = std::move(board);
        resource.version = std::move(version);
        status.resource = resource;
        container->setState(router_status::systemMonitorProvider, status);
    }
    QStringList reports() {
        test::waitUntil([] { return false; }, 100ms);
        return recording ? recording->reports : QStringList();
    }

    std::shared_ptr<RecordingRepository> recording;
};

} // namespace

TEST_F(Telemetry, FirstFrameThenNewRoutersAtOnceAndTheSameOneEveryTenMinutes) {
    {
        // Signed out: nothing.
        TelemetryReporterController reporter(*container);
        reporter.send();
        status(true, false, u"hAP ax2"_s, u"7.15"_s);
        status(false, false, {}, {});
        EXPECT_TRUE(reports().isEmpty());
    }

    a->enter(a->auth()->registerUser(u"owner@example.com"_s, u"secret-12"_s, u"المالك"_s));
    test::waitFor(container->read(settings::settingsStoreProvider)->set(u"network.name"_s, u"شبكة النور"_s));
    container->invalidate(settings::networkIdentityProvider);
    TelemetryReporterController shown(*container);
    shown.send(); // what its first frame does
    ASSERT_EQ(reports(), QStringList{u"|شبكة النور|"_s});
    EXPECT_EQ(recording->builds.value(0), 57);
    EXPECT_EQ(recording->devices.value(0), TelemetryReporterController::deviceInfo());
    EXPECT_FALSE(recording->devices.value(0).isEmpty());
    const std::optional<cloud::AccountProfile> stored = test::waitFor(a->repository()->getProfile(*a->uid()));
    EXPECT_EQ(stored->appBuild, 57);
    EXPECT_EQ(stored->lastSeenAt, clock->now());

    struct Step {
        const char *name;
        std::chrono::minutes after;
        bool connected;
        bool demo;
        const char *board;
        const char *version;
        bool reported;
    } steps[] = {
        {"the first connected router differs from the empty first key", 0min, true, false, "hAP ax2", "7.15", true},
        {"the same router 3 minutes later", 3min, true, false, "hAP ax2", "7.15", false},
        {"the demo client", 0min, true, true, "CHR", "7.1", false},
        {"not connected", 0min, false, false, "CHR", "7.1", false},
        {"the same router 10 minutes after the last report", 7min, true, false, "hAP ax2", "7.15", true},
        {"another version at once", 1min, true, false, "hAP ax2", "7.16", true},
    };
    for (const Step &step : steps) {
        const qsizetype before = recording->reports.size();
        clock->advance(step.after);
        status(step.connected, step.demo, QString::fromUtf8(step.board), QString::fromUtf8(step.version));
        const QStringList now = reports();
        EXPECT_EQ(now.size(), before + (step.reported ? 1 : 0)) << step.name;
        if (step.reported && now.size() > before) {
            EXPECT_EQ(now.last(), QString::fromUtf8(step.board) + u"|شبكة النور|"_s + QString::fromUtf8(step.version))
                << step.name;
        }
    }
}
