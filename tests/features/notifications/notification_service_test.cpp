#include "core/utils/tasks.h"
#include "features/notifications/alert_ids.h"
#include "features/notifications/notification_service.h"
#include "support/private_bus.h"
#include "support/recording_notification_server.h"
#include "support/test_clock.h"
#include "support/wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tavix::notifications {
namespace {

using RecordingServer = test::RecordingNotificationServer;

class NotificationsTest : public ::testing::Test {
protected:
    void TearDown() override {
        QDBusConnection::disconnectFromBus(u"server"_s);
        QDBusConnection::disconnectFromBus(u"app"_s);
    }
    void startServer() {
        QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address(), u"server"_s);
        ASSERT_TRUE(serverBus.registerService(u"org.freedesktop.Notifications"_s));
        ASSERT_TRUE(serverBus.registerObject(u"/org/freedesktop/Notifications"_s, &server,
                                             QDBusConnection::ExportAllSlots));
    }
    std::shared_ptr<PlatformNotificationService> service() {
        return std::make_shared<PlatformNotificationService>(QDBusConnection::connectToBus(bus.address(), u"app"_s),
                                                             clock);
    }

    test::PrivateBus bus{u"notify-bus"_s};
    RecordingServer server;
    std::shared_ptr<test::TestClock> clock = std::make_shared<test::TestClock>();
};

TEST(AlertIdsTest, HashesUtf16UnitsWhole) {
    const struct {
        QString text;
        std::uint32_t hash;
    } cases[] = {{u""_s, 2166136261u}, {u"abc"_s, 440920331u}, {u"foobar"_s, 3214735720u}, {u"ساعة"_s, 2234414337u}};
    for (const auto &c : cases) {
        EXPECT_EQ(AlertIds::stableHash(c.text), c.hash) << c.text.toStdString();
    }
    EXPECT_EQ(AlertIds::lowStockBase + AlertIds::stableHash(u"ساعة"_s) % 1000, 2337u);
    EXPECT_EQ(AlertIds::cardSharing(u"abc"_s), 7331);
}

TEST_F(NotificationsTest, ANewerNoticeOfOneIdReplacesTheOlderAndCancelClosesIt) {
    startServer();
    const auto notifications = service();
    ASSERT_TRUE(test::waitFor(notifications->init()));
    test::waitFor(notifications->show(100, u"الراوتر غير متصل"_s, u"r1"_s, AlertChannel::routerStatus));
    test::waitFor(notifications->show(100, u"عاد الراوتر"_s, u"r1"_s, AlertChannel::routerStatus));
    test::waitFor(notifications->show(400, u"ملخص"_s, u"اليوم"_s, AlertChannel::dailySummary));
    ASSERT_EQ(server.notices.size(), 3);
    const RecordingServer::Notice &first = server.notices[0];
    EXPECT_EQ(first.app, u"تافكس برو"_s);
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_TRUE(first.icon.isEmpty());
    EXPECT_EQ(first.hints.value(u"x-tavix-channel"_s).toString(), u"tavix_router_status"_s);
    EXPECT_EQ(server.notices[1].replaces, first.serverId);
    EXPECT_EQ(server.notices[2].replaces, 0u);
    EXPECT_EQ(test::waitFor(notifications->permissionStatus()), NotificationPermission::granted);

    test::waitFor(notifications->cancel(100));
    EXPECT_EQ(server.closed, QList<uint>{first.serverId});
    // Once withdrawn, the next notice of that id is a new one.
    test::waitFor(notifications->show(100, u"الراوتر غير متصل"_s, u"r1"_s, AlertChannel::routerStatus));
    EXPECT_EQ(server.notices.last().replaces, 0u);
}

TEST_F(NotificationsTest, SchedulesFireAtTheirInstantUnlessReplacedOrCancelled) {
    startServer();
    const auto notifications = service();
    const QDateTime start = clock->now();
    // A local time: the instant is what counts, not the zone it was written in.
    test::waitFor(notifications->scheduleOnce(start.addSecs(60).toLocalTime(), 400, u"ملخص"_s, u"أ"_s,
                                              AlertChannel::dailySummary));
    test::waitFor(notifications->scheduleOnce(start.addSecs(120), 400, u"ملخص"_s, u"ب"_s, AlertChannel::dailySummary));
    test::waitFor(notifications->scheduleOnce(start.addSecs(30), 5001, u"كرت"_s, u"ج"_s, AlertChannel::cardExpiry));
    test::waitFor(notifications->scheduleOnce(start.addSecs(-1), 900, u"تجربة"_s, u"د"_s, AlertChannel::adminPanel));

    clock->advance(29s);
    test::waitUntil([] { return false; }, 50ms);
    EXPECT_TRUE(server.notices.isEmpty());
    clock->advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return server.notices.size() == 1; }));
    EXPECT_EQ(server.notices[0].body, u"ج"_s);

    clock->advance(60s);
    test::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(server.notices.size(), 1) << "the replaced schedule of 400 fired";
    test::waitFor(notifications->cancel(400));
    clock->advance(60s);
    test::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(server.notices.size(), 1) << "a cancelled schedule fired, or one in the past was kept";
    EXPECT_EQ(clock->activeTimerCount(), 0);
}

// Nobody awaits the notice a timer shows: its failure (here a channel the table does not know)
// reaches the error reporter instead of vanishing with the task.
TEST_F(NotificationsTest, AScheduledNoticeThatFailsIsReported) {
    startServer();
    const auto notifications = service();
    QStringList reported;
    const UncaughtErrorReporter previous = setUncaughtErrorReporter(
        [&reported](std::exception_ptr, const QString &origin) { reported << origin; });
    test::waitFor(notifications->scheduleOnce(clock->now().addSecs(10), 7, u"أ"_s, u"ب"_s, AlertChannel(99)));
    clock->advance(10s);
    const bool seen = test::waitUntil([&] { return !reported.isEmpty(); });
    setUncaughtErrorReporter(previous);
    ASSERT_TRUE(seen);
    EXPECT_EQ(reported, QStringList{u"scheduled notice"_s});
    EXPECT_TRUE(server.notices.isEmpty());
}

TEST_F(NotificationsTest, BodiesAreEscapedOnlyForServersThatReadMarkup) {
    const QString body = u"<a href=\"x\">R&D</a> ساعة"_s;
    for (const bool markup : {false, true}) {
        server.markup = markup;
        server.notices.clear();
        if (!markup) {
            startServer();
        }
        const auto notifications = service();
        test::waitFor(notifications->show(2001, u"نفاد"_s, body, AlertChannel::lowStock));
        ASSERT_EQ(server.notices.size(), 1);
        EXPECT_EQ(server.notices[0].body,
                  markup ? u"&lt;a href=\"x\"&gt;R&amp;D&lt;/a&gt; ساعة"_s : body);
        EXPECT_EQ(server.notices[0].title, u"نفاد"_s);
    }
}

TEST_F(NotificationsTest, WithoutAServerInitFailsOnceAndEverythingElseIsQuiet) {
    const auto notifications = service();
    static QStringList printed;
    printed.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { printed.append(text); });
    EXPECT_FALSE(test::waitFor(notifications->init()));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].startsWith(u"notifications init: "_s)) << printed[0].toStdString();
    // Starting the server later changes nothing for this run.
    startServer();
    test::waitFor(notifications->show(100, u"أ"_s, u"ب"_s, AlertChannel::routerStatus));
    test::waitFor(notifications->cancel(400));
    test::waitFor(notifications->scheduleOnce(clock->now().addSecs(5), 400, u"أ"_s, u"ب"_s,
                                              AlertChannel::dailySummary));
    EXPECT_EQ(test::waitFor(notifications->permissionStatus()), NotificationPermission::unsupported);
    EXPECT_FALSE(test::waitFor(notifications->requestPermission()));
    qInstallMessageHandler(previous);
    EXPECT_EQ(printed.size(), 1);
    EXPECT_TRUE(server.notices.isEmpty());
    EXPECT_EQ(clock->activeTimerCount(), 0);
}

} // namespace
} // namespace tavix::notifications

