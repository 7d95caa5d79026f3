/*
 * Runs AlertsRunner and AdminAlertsRunner in the dependency container. The fixture supplies a
 * controllable clock, a private D-Bus with a recording notification server, a fake window, fake
 * cloud sign-in and a replaceable router client. The tests then check when a runner starts and
 * stops, how its ticks are paced, which notices reach the bus and what state is stored. Time moves
 * only through advance, which steps the fake clock and then lets the event loop run. New settings
 * take effect through saveSettings, which saves them and bumps the settings version. The vault is
 * seeded with a batch whose 1h profile is already below the default low-stock threshold.
 */
#include "core/cloud/account_state.h"
#include "core/settings/app_preferences.h"
#include "core/utils/window_lifecycle.h"
#include "domain/router_status/system_monitor.h"
#include "features/notifications/alert_ids.h"
#include "features/notifications/alerts_engine.h"
#include "features/notifications/notification_service.h"
#include "features/notifications/runners/alerts_runner.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"
#include "router_sim.h"
#include "support/container_fixture.h"
#include "support/fake_window.h"
#include "support/fake_cloud.h"
#include "support/private_bus.h"
#include "support/recording_notification_server.h"
#include "support/wait.h"
#include "vault_seed.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tavix::notifications {
namespace {

using RecordingServer = test::RecordingNotificationServer;

using tavix::test::FakeWindow;

// The email is derived from the uid, and the admin notice body shows it.
cloud::AccountProfile profileOf(cloud::UserRole role, bool guest = false, QString uid = u"u1"_s) {
    cloud::AccountProfile profile;
    profile.uid = std::move(uid);
    profile.role = role;
    profile.guest = guest;
    profile.email = profile.uid + u"@mail.test"_s;
    return profile;
}

class Runners : public tavix::test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // The clock starts at 09:00 UTC, before the 22:00 default summary time, so a started
        // runner schedules today's reminder rather than showing a summary.
        clock->set(QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC));
        cloud = std::make_unique<tavix::test::FakeCloud>(*container);
        holdAppDatabase();
        openAppDatabase();
        // The recording server takes the standard notification service name on a private bus. The
        // app's notification bus provider is a second connection to that same bus, so the runner's
        // notices arrive at the server.
        QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address(), u"server"_s);
        ASSERT_TRUE(serverBus.registerService(u"org.freedesktop.Notifications"_s));
        ASSERT_TRUE(serverBus.registerObject(u"/org/freedesktop/Notifications"_s, &server,
                                             QDBusConnection::ExportAllSlots));
        container->overrideWithValue(notificationBusProvider, std::optional<QDBusConnection>(QDBusConnection::connectToBus(
                                                                  bus.address(), u"app"_s)));
        container->overrideWithValue(windowLifecycleProvider, std::shared_ptr<WindowLifecycle>(window));
        router->setDisplayName(u"10.0.0.1"_s);
        // The provider returns the client member each time it is read, so a test can swap client
        // before starting the runner, as the router simulator test does.
        container->overrideWith(mikrotik::mikrotikClientProvider, [this](state::Ref &) { return client; });
        container->overrideWith(mikrotik::hotspotProfilesProvider,
                                [](state::Ref &) -> QCoro::Task<QStringList> { co_return QStringList{}; });
        container->overrideWith(cloud::recentUsersProvider, [this](state::Ref &) { return users; });
        seed = std::make_unique<tavix::test::VaultSeed>(db());
        seed->batch(u"B1"_s);
        seed->cards(u"B1"_s, u"1h"_s, 5, 5); // 5 left, below the default threshold of 20
        cloud->setConfig(10, {}, {{u"card_expiry_alert"_s, true}});
    }
    // Runners go first because they use the container and the cloud, and the named bus connections
    // are closed last.
    void TearDown() override {
        runner.reset();
        admin.reset();
        cloud.reset();
        ContainerTest::TearDown();
        QDBusConnection::disconnectFromBus(u"server"_s);
        QDBusConnection::disconnectFromBus(u"app"_s);
    }

    // The predicate is never true, so this simply runs the event loop for the full wait, letting
    // queued timers and coroutines run.
    void settle(std::chrono::milliseconds wait = 60ms) { tavix::test::waitUntil([] { return false; }, wait); }
    void advance(std::chrono::milliseconds step) {
        clock->advance(step);
        settle();
    }
    void signIn(cloud::UserRole role = cloud::UserRole::operator_) { cloud->signIn(u"u1"_s, profileOf(role)); }
    void saveSettings(const AlertSettings &settings) {
        tavix::test::waitFor(container->read(alertSettingsRepositoryProvider)->save(settings));
        // Bumping the version is what makes a running runner re-read the settings.
        container->setState(alertSettingsVersionProvider, container->read(alertSettingsVersionProvider) + 1);
    }
    std::optional<QString> storedState() {
        return tavix::test::waitFor(container->read(alertSettingsRepositoryProvider)->loadState());
    }
    void storeState(const QString &json) {
        tavix::test::waitFor(container->read(alertSettingsRepositoryProvider)->saveState(json));
    }
    // Makes the runner and waits until it has started (engine, timers, subscriptions).
    ::testing::AssertionResult startRunner() {
        runner = std::make_unique<AlertsRunner>(*container);
        // Returns failure if the runner has not started within 2 s, so a test can fail cleanly at
        // ASSERT_TRUE(startRunner()) instead of asserting on a runner that never started.
        if (tavix::test::waitUntil([this] { return runner->started(); }, 2000ms)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the alerts runner did not start";
    }
    QStringList titles() const {
        QStringList out;
        for (const RecordingServer::Notice &notice : server.notices) {
            out << notice.title;
        }
        return out;
    }

    tavix::test::PrivateBus bus{u"alerts-bus"_s};
    RecordingServer server;
    std::unique_ptr<tavix::test::FakeCloud> cloud;
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
    std::shared_ptr<mikrotik::test::InMemoryMikroTikClient> router =
        std::make_shared<mikrotik::test::InMemoryMikroTikClient>();
    std::shared_ptr<mikrotik::MikroTikClient> client = router;
    cloud::UsersStream users = cloud::UsersStream::loading();
    std::unique_ptr<tavix::test::VaultSeed> seed;
    std::unique_ptr<AlertsRunner> runner;
    std::unique_ptr<AdminAlertsRunner> admin;
};

const QString lowTitle = u"مخزون «1h» منخفض"_s;

TEST_F(Runners, MuteStopsEveryRuleAndUnmutingTicksAtOnce) {
    AlertSettings settings;
    settings.lowStock = true;
    settings.muteAll = true;
    saveSettings(settings);
    signIn();
    ASSERT_TRUE(startRunner());
    // While muted, no tick runs at all, whether at the first 20 s tick or after a full period.
    advance(20s);
    advance(AlertsRunner::period);
    EXPECT_EQ(runner->ticks(), 0);
    EXPECT_TRUE(server.notices.isEmpty());

    settings.muteAll = false;
    saveSettings(settings); // no clock time passes
    // Unmuting ticks immediately without any clock advance, and the low-stock notice from the
    // seeded vault arrives.
    ASSERT_TRUE(tavix::test::waitUntil([this] { return !server.notices.isEmpty(); }, 2000ms));
    EXPECT_EQ(titles(), QStringList{lowTitle});
    EXPECT_EQ(runner->ticks(), 1);
    // What was announced is stored, and read back as the engine holds it.
    ASSERT_TRUE(tavix::test::waitUntil([this] { return storedState().has_value(); }));
    // The stored state is decoded back, and it must record today's day for profile 1h.
    EXPECT_EQ(AlertState::decode(storedState()).lowStock.value(u"1h"_s), u"2026-12-17"_s);
}

TEST_F(Runners, TheDemoClientRunsNoStockOrExpiryRuleAndWithdrawsTheReminder) {
    AlertState stored;
    // A summary schedule is stored before the runner starts, so the runner has a reminder to
    // withdraw.
    stored.summaryScheduled = QDateTime(QDate(2026, 12, 17), QTime(22, 0), Qt::UTC).toMSecsSinceEpoch();
    storeState(stored.encode());
    AlertSettings settings;
    settings.lowStock = settings.dailySummary = settings.cardExpiry = true;
    saveSettings(settings);
    router->setDemo(true);
    signIn();
    ASSERT_TRUE(startRunner());
    advance(20s);
    ASSERT_TRUE(tavix::test::waitUntil([this] { return runner->ticks() == 1; }));
    settle(200ms);
    // With the demo client, neither the stock rule nor the expiry rule posts anything, even though
    // both are on. The stored schedule is also cleared, even though the daily summary is on.
    EXPECT_TRUE(server.notices.isEmpty());
    EXPECT_EQ(AlertState::decode(storedState()).summaryScheduled, std::nullopt);
}

TEST_F(Runners, AGuestNeverStartsItAndTurningGuestStopsItAndWithdrawsTheReminder) {
    AlertSettings settings;
    settings.dailySummary = true;
    saveSettings(settings);
    cloud->signIn(u"g1"_s, profileOf(cloud::UserRole::operator_, /*guest=*/true, u"g1"_s));
    // The runner is created while a guest is signed in. It waits on the account state and must not
    // start, so neither the first tick nor a full period produces a tick.
    AlertsRunner guestRunner(*container);
    advance(20s);
    advance(AlertsRunner::period);
    EXPECT_FALSE(guestRunner.started());
    EXPECT_EQ(guestRunner.ticks(), 0);

    signIn();
    // Signing in a non-guest starts the same runner without creating it again.
    ASSERT_TRUE(tavix::test::waitUntil([&] { return guestRunner.started(); }, 2000ms));
    advance(20s);
    // 09:00: today's 22:00 is scheduled.
    ASSERT_TRUE(tavix::test::waitUntil([this] { return AlertState::decode(storedState()).summaryScheduled.has_value(); }));
    // When the profile turns into a guest, the runner must stop. Its state still holds the 22:00
    // schedule made at the one tick counted below.
    cloud->setProfile(cloud::ProfileStream::data(profileOf(cloud::UserRole::operator_, /*guest=*/true)));
    ASSERT_TRUE(tavix::test::waitUntil([&] { return !guestRunner.started(); }, 2000ms));
    // Past 22:00: no tick, and the withdrawn reminder does not come.
    advance(std::chrono::hours(13));
    EXPECT_EQ(guestRunner.ticks(), 1);
    EXPECT_TRUE(server.notices.isEmpty());
}

TEST_F(Runners, HidingBeforeTheFirstTickKeepsItThenTicksWaitForTheWindow) {
    saveSettings(AlertSettings{});
    signIn();
    ASSERT_TRUE(startRunner());
    // The runner was already started when the window hid, so the first tick still runs at 20 s.
    advance(5s);
    window->hide();
    advance(15s);
    EXPECT_EQ(runner->ticks(), 1);
    // While the window is hidden, later ticks are held back, however many periods pass.
    advance(AlertsRunner::period * 3);
    EXPECT_EQ(runner->ticks(), 1);
    // Showing the window runs the held tick at once, and after that ticks follow the normal
    // period.
    window->show();
    settle();
    EXPECT_EQ(runner->ticks(), 2);
    advance(AlertsRunner::period);
    EXPECT_EQ(runner->ticks(), 3);
}

TEST_F(Runners, ASlowTickIsNotOverlappedAndTheStateIsWrittenOnlyWhenChanged) {
    auto gate = std::make_shared<QObject>();
    auto held = std::make_shared<bool>(true);
    container->overrideWith(settings::networkIdentityProvider,
                            [gate, held](state::Ref &) -> QCoro::Task<settings::NetworkIdentity> {
                                // The lambda's captures are copied into locals so the coroutine
                                // frame owns them across suspensions. The loop rechecks the flag
                                // each time the gate's objectName changes, and it finishes only
                                // once held is false.
                                std::shared_ptr<QObject> waitOn = gate;
                                std::shared_ptr<bool> holding = held;
                                while (*holding) {
                                    co_await qCoro(waitOn.get(), &QObject::objectNameChanged);
                                }
                                co_return settings::NetworkIdentity{};
                            });
    AlertSettings settings;
    settings.lowStock = true;
    saveSettings(settings);
    signIn();
    ASSERT_TRUE(startRunner());
    advance(20s); // the first tick waits for the currency
    // turns counts tick starts. The first tick is still blocked, yet the low-stock notice has
    // already arrived, so that rule does not wait for the held identity.
    EXPECT_EQ(runner->turns(), 1);
    advance(AlertsRunner::period);
    advance(AlertsRunner::period);
    // While the first tick is blocked, the two periods that come due are skipped rather than run
    // afterwards, so turns stays 1.
    EXPECT_EQ(runner->turns(), 1); // dropped, not queued
    EXPECT_EQ(titles(), QStringList{lowTitle});
    *held = false;
    gate->setObjectName(u"open"_s);
    ASSERT_TRUE(tavix::test::waitUntil([this] { return storedState().has_value(); }));

    // A tick that changes nothing leaves the stored text alone.
    storeState(u"kept"_s);
    advance(AlertsRunner::period);
    EXPECT_EQ(runner->turns(), 2);
    settle(200ms);
    EXPECT_EQ(storedState(), u"kept"_s);
    EXPECT_EQ(server.notices.size(), 1);
}

TEST_F(Runners, AStoppedRouterGetsTheOfflineNoticeAfterThePollersAndTheRulesFailures) {
    // Uses the real RouterOS API client against a local simulator that accepts this login, sharing
    // the test clock.
    auto sim = std::make_unique<routersim::RouterSim>();
    sim->setLogin(u"admin"_s, u"secret"_s);
    ASSERT_TRUE(sim->listen());
    mikrotik::api::RouterOsApiConfig config;
    config.host = u"127.0.0.1"_s;
    config.user = u"admin"_s;
    config.password = u"secret"_s;
    config.port = sim->port();
    config.clock = clock;
    auto api = std::make_shared<mikrotik::api::RouterOsApiClient>(config);
    client = api;
    AlertSettings settings;
    settings.routerStatus = true;
    saveSettings(settings);
    signIn();
    ASSERT_TRUE(startRunner());
    // Reading the provider creates the system monitor, so it starts polling the simulator.
    container->read(router_status::systemMonitorProvider);
    ASSERT_TRUE(tavix::test::waitUntil([this] { return container->read(router_status::systemMonitorProvider).connected; }));

    // Destroying the simulator makes later polls fail. The loop then advances one poll interval at
    // a time until a notice arrives, giving up after 30 polls.
    sim.reset();
    int polls = 0;
    while (server.notices.isEmpty() && polls++ < 30) {
        advance(router_status::SystemMonitor::pollInterval);
        settle(100ms);
    }
    ASSERT_EQ(titles(), QStringList{u"انقطع الاتصال بالراوتر"_s});
    EXPECT_FALSE(container->read(router_status::systemMonitorProvider).connected);
    // Three polls before the poller gave up, then at least 45 s of the rule's own failures.
    EXPECT_GE(polls, 6);
    EXPECT_TRUE(server.notices[0].body.startsWith(u"تعذر الوصول إلى الراوتر"_s));
    // The client is closed before the test ends.
    api->close();
}

TEST_F(Runners, StaffHearOfANewAccountOnce) {
    // Admin role: the admin runner is expected to start watching recent users.
    signIn(cloud::UserRole::admin);
    admin = std::make_unique<AdminAlertsRunner>(*container);
    settle();
    ASSERT_TRUE(admin->startedWatching());
    const cloud::AccountProfile a1 = profileOf(cloud::UserRole::operator_, false, u"a1"_s);
    const cloud::AccountProfile a2 = profileOf(cloud::UserRole::operator_, false, u"a2"_s);
    cloud::AccountProfile a3 = profileOf(cloud::UserRole::operator_, false, u"a3"_s);
    a3.displayName = u"سامي"_s;
    const cloud::AccountProfile g4 = profileOf(cloud::UserRole::operator_, true, u"g4"_s);
    // The accounts in the first data the runner sees serve as the baseline and are not announced.
    container->setState(cloud::recentUsersProvider, cloud::UsersStream::data({a1, a2}));
    settle();
    EXPECT_TRUE(server.notices.isEmpty()); // the accounts there at start
    // a3 is the only new non-guest account, while g4 is a guest and is not announced. The loading
    // state in between, followed by the same list again, must not announce a3 a second time.
    container->setState(cloud::recentUsersProvider, cloud::UsersStream::data({g4, a3, a1, a2}));
    container->setState(cloud::recentUsersProvider, cloud::UsersStream::loading());
    container->setState(cloud::recentUsersProvider, cloud::UsersStream::data({g4, a3, a1, a2}));
    ASSERT_TRUE(tavix::test::waitUntil([this] { return !server.notices.isEmpty(); }));
    settle(200ms);
    ASSERT_EQ(server.notices.size(), 1);
    EXPECT_EQ(server.notices[0].title, u"مستخدم جديد"_s);
    // The body shows the display name and then the email, and a hint marks the admin channel.
    EXPECT_EQ(server.notices[0].body, u"سامي — a3@mail.test"_s);
    EXPECT_EQ(server.notices[0].hints.value(u"x-tavix-channel"_s).toString(), u"tavix_admin"_s);
}

} // namespace
} // namespace tavix::notifications
