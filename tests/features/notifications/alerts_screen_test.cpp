// The alerts settings screen under Qt offscreen: the steppers, mute, the guest, the permission
// states, a failing save and the test notice.

#include "core/settings/app_preferences.h"
#include "core/state/view_container.h"
#include "features/notifications/alert_settings.h"
#include "features/notifications/notification_service.h"
#include "features/notifications/screen/alerts_settings_controller.h"
#include "recording_service.h"
#include "support/container_fixture.h"
#include "support/fake_cloud.h"
#include "support/private_bus.h"
#include "support/recording_notification_server.h"
#include "support/test_paths.h"
#include "support/wait.h"
#include "ui/theme/app_style.h"

#include <QDBusConnection>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>
#include <tavix/qml_imports.h>

using namespace Qt::StringLiterals;

namespace tavix::notifications {
namespace {

class AlertsScreen : public tavix::test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        cloud = std::make_unique<tavix::test::FakeCloud>(*container);
        cloud->signIn(u"u1"_s, profile(false));
        cloud->setConfig(10, {}, {{u"card_expiry_alert"_s, true}});
    }
    void TearDown() override {
        view.reset();
        frame.reset();
        state::setViewContainer(nullptr);
        cloud.reset();
        ContainerTest::TearDown();
    }
    static cloud::AccountProfile profile(bool guest) {
        cloud::AccountProfile p;
        p.uid = u"u1"_s;
        p.guest = guest;
        return p;
    }
    void useRecording() {
        container->overrideWithValue(notificationServiceProvider, std::shared_ptr<NotificationService>(service));
    }
    void storeThreshold(int n) {
        tavix::test::waitFor(container->read(settings::appPreferencesProvider)->setLowStockThreshold(n));
    }
    void storeSettings(const AlertSettings &s) { tavix::test::waitFor(container->read(alertSettingsRepositoryProvider)->save(s)); }
    std::unique_ptr<AlertsSettingsController> open() {
        auto controller = std::make_unique<AlertsSettingsController>(*container);
        EXPECT_TRUE(tavix::test::waitUntil([&] { return controller->loaded() && !controller->permission().isEmpty(); }));
        return controller;
    }
    void show() {
        theme::useAppStyle(QDir(tavix::test::binDir()).filePath(u"data"_s));
        state::setViewContainer(container.get());
        view = std::make_unique<QQuickView>();
        prepareQmlEngine(*view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(900, 1100);
        frame = std::make_unique<QQmlComponent>(view->engine());
        frame->setData("import QtQuick\nimport Tavix.Notifications\nItem { LayoutMirroring.enabled: true; "
                       "LayoutMirroring.childrenInherit: true; AlertsSettingsScreen { objectName: \"page\"; "
                       "anchors.fill: parent } }",
                       QUrl());
        auto *root = qobject_cast<QQuickItem *>(frame->create());
        ASSERT_NE(root, nullptr) << frame->errorString().toStdString();
        view->setContent(QUrl(), frame.get(), root);
        page = root->findChild<QQuickItem *>(u"page"_s);
        ASSERT_NE(page, nullptr);
        view->show();
        ASSERT_TRUE(tavix::test::waitUntil([&] { return controller()->loaded() && !controller()->permission().isEmpty(); }));
        view->grabWindow();
    }
    AlertsSettingsController *controller() {
        return QQmlProperty::read(page, u"controller"_s).value<AlertsSettingsController *>();
    }
    QQuickItem *item(const QString &name) { return view->rootObject()->findChild<QQuickItem *>(name); }
    bool visible(const QString &name) {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    bool enabled(const QString &name) {
        QQuickItem *found = item(name);
        return found && found->isEnabled();
    }

    std::unique_ptr<tavix::test::FakeCloud> cloud;
    std::shared_ptr<test::RecordingService> service = std::make_shared<test::RecordingService>();
    std::unique_ptr<QQuickView> view;
    std::unique_ptr<QQmlComponent> frame;
    QQuickItem *page = nullptr;
};

TEST_F(AlertsScreen, TheThresholdAndLeadSteppers) {
    useRecording();
    AlertSettings settings;
    settings.lowStock = settings.cardExpiry = true;
    storeSettings(settings);
    const struct {
        int stored;
        bool plus;
        int shown;
    } thresholds[] = {{0, true, 1}, {10, true, 15}, {10, false, 9}, {12, false, 7}, {12, true, 17}};
    for (const auto &c : thresholds) {
        SCOPED_TRACE(c.stored);
        storeThreshold(c.stored);
        auto screen = open();
        EXPECT_EQ(screen->thresholdMinusEnabled(), c.stored > 0);
        c.plus ? screen->thresholdPlus() : screen->thresholdMinus();
        EXPECT_EQ(screen->threshold(), c.shown); // shown at once
        ASSERT_TRUE(tavix::test::waitUntil([&] { return future(settings::lowStockThresholdProvider) == c.shown; }));
    }
    storeThreshold(0);
    EXPECT_EQ(open()->thresholdText(), u"الحد: معطّل (0)"_s);

    const struct {
        int stored;
        QList<int> down; // what minus shows, press after press, until it is disabled
    } leads[] = {{30, {25, 20, 15, 10, 5}}, {7, {2}}};
    for (const auto &c : leads) {
        SCOPED_TRACE(c.stored);
        settings.cardExpiryLeadMinutes = c.stored;
        storeSettings(settings);
        auto screen = open();
        QList<int> seen;
        while (screen->leadMinusEnabled() && seen.size() < 10) {
            screen->leadMinus();
            seen << screen->leadMinutes();
        }
        EXPECT_EQ(seen, c.down);
        ASSERT_TRUE(tavix::test::waitUntil(
            [&] { return tavix::test::waitFor(container->read(alertSettingsRepositoryProvider)->load()).cardExpiryLeadMinutes == c.down.last(); }));
        screen->leadPlus();
        EXPECT_EQ(screen->leadText(), u"التنبيه قبل الانتهاء بـ "_s + QString::number(c.down.last() + 5) + u" دقيقة"_s);
    }
}

TEST_F(AlertsScreen, MutingDimsAndFreezesTheTypesAndKeepsThem) {
    useRecording();
    AlertSettings settings;
    settings.routerStatus = settings.lowStock = true;
    storeSettings(settings);
    show();
    EXPECT_TRUE(enabled(u"routerStatusSwitchSwitch"_s));
    controller()->setMuteAll(true);
    EXPECT_TRUE(visible(u"mutedPill"_s));
    QQuickItem *frozen = item(u"mutableSections"_s);
    EXPECT_FALSE(frozen->isEnabled());
    ASSERT_TRUE(tavix::test::waitUntil([&] { return frozen->opacity() == 0.5; }));
    EXPECT_TRUE(QQmlProperty::read(item(u"routerStatusSwitch"_s), u"checked"_s).toBool());
    controller()->setRouterStatus(false); // frozen: nothing changes
    EXPECT_TRUE(controller()->routerStatus());
    ASSERT_TRUE(tavix::test::waitUntil([&] {
        return tavix::test::waitFor(container->read(alertSettingsRepositoryProvider)->load()).muteAll;
    }));
    EXPECT_EQ(container->read(alertSettingsVersionProvider), 1);
    controller()->setMuteAll(false);
    EXPECT_TRUE(frozen->isEnabled());
    EXPECT_TRUE(controller()->routerStatus());
    EXPECT_TRUE(controller()->lowStock());
}

TEST_F(AlertsScreen, AGuestSeesEverySectionWithTheControlsDisabledButThePermissionButtons) {
    useRecording();
    service->permission = NotificationPermission::unknown;
    cloud->signIn(u"u1"_s, profile(true));
    show();
    EXPECT_TRUE(visible(u"guestPill"_s));
    EXPECT_TRUE(visible(u"typesSection"_s));
    EXPECT_TRUE(visible(u"extraSection"_s));
    EXPECT_FALSE(enabled(u"muteSwitchSwitch"_s));
    EXPECT_FALSE(enabled(u"routerStatusSwitchSwitch"_s));
    EXPECT_TRUE(enabled(u"allowButton"_s));
    EXPECT_TRUE(enabled(u"testButton"_s));
    controller()->setMuteAll(true);
    EXPECT_FALSE(controller()->muteAll());
}

TEST_F(AlertsScreen, ThePermissionStates) {
    useRecording();
    const struct {
        NotificationPermission permission;
        bool allow, test, line;
        QString pill;
    } cases[] = {
        {NotificationPermission::granted, false, true, false, u"مسموح"_s},
        {NotificationPermission::denied, true, true, true, u"مرفوض"_s},
        {NotificationPermission::unknown, true, true, true, u"لم يُحدَّد بعد"_s},
        {NotificationPermission::unsupported, false, false, true, u"غير مدعومة على هذه المنصة"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(permissionLabel(c.permission).toStdString());
        service->permission = c.permission;
        auto screen = open();
        EXPECT_EQ(screen->allowShown(), c.allow);
        EXPECT_EQ(screen->testEnabled(), c.test);
        EXPECT_EQ(screen->permissionPill(), c.pill);
        EXPECT_EQ(screen->permissionLabel(), permissionLabel(c.permission));
    }
    // A denial asked again stays a denial; the test notice is not sent.
    service->permission = NotificationPermission::denied;
    auto screen = open();
    tavix::test::waitFor(screen->runSendTest());
    EXPECT_EQ(screen->lastSnack(), u"الإشعارات مرفوضة — فعّلها من إعدادات النظام ثم أعد المحاولة"_s);
    EXPECT_EQ(service->requests, 1);
    service->afterRequest = NotificationPermission::granted;
    tavix::test::waitFor(screen->runRequestPermission());
    EXPECT_EQ(screen->lastSnack(), u"تم السماح بالإشعارات"_s);
    EXPECT_EQ(screen->permission(), u"granted"_s);
    EXPECT_FALSE(screen->busy());
}

TEST_F(AlertsScreen, AFailingSaveShowsTheEarlierValueAgain) {
    useRecording();
    auto screen = open();
    run(u"DROP TABLE settings"_s);
    screen->setRouterStatus(true);
    EXPECT_TRUE(screen->routerStatus()); // shown at once
    ASSERT_TRUE(tavix::test::waitUntil([&] { return !screen->lastSnack().isEmpty(); }));
    EXPECT_FALSE(screen->routerStatus());
    EXPECT_TRUE(screen->lastSnack().startsWith(u"تعذر الحفظ: "_s));
    EXPECT_EQ(container->read(alertSettingsVersionProvider), 0);
    screen->thresholdPlus();
    EXPECT_EQ(screen->threshold(), 25);
    ASSERT_TRUE(tavix::test::waitUntil([&] { return screen->threshold() == 20; }));
}

TEST_F(AlertsScreen, TheTestNoticeReachesTheServer) {
    tavix::test::PrivateBus bus{u"alerts-screen-bus"_s};
    tavix::test::RecordingNotificationServer server;
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address(), u"server"_s);
    ASSERT_TRUE(serverBus.registerService(u"org.freedesktop.Notifications"_s));
    ASSERT_TRUE(serverBus.registerObject(u"/org/freedesktop/Notifications"_s, &server, QDBusConnection::ExportAllSlots));
    container->overrideWithValue(notificationBusProvider,
                                 std::optional<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), u"app"_s)));
    {
        auto screen = open();
        EXPECT_EQ(screen->permission(), u"granted"_s);
        tavix::test::waitFor(screen->runSendTest());
        EXPECT_EQ(screen->lastSnack(), u"أُرسل إشعار تجريبي"_s);
    }
    ASSERT_EQ(server.notices.size(), 1);
    EXPECT_EQ(server.notices[0].title, u"إشعار تجريبي"_s);
    EXPECT_EQ(server.notices[0].body, u"الإشعارات تعمل على هذا الجهاز"_s);
    // Closing the screen told whoever waits for it.
    EXPECT_EQ(container->read(alertsScreenClosedProvider), 1);
    QDBusConnection::disconnectFromBus(u"server"_s);
    QDBusConnection::disconnectFromBus(u"app"_s);
}

} // namespace
} // namespace tavix::notifications
