#include "app/window_visibility.h"
#include "domain/router_status/system_monitor.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"
#include "support/test_clock.h"
#include "support/wait.h"

#include <QQuickView>
#include <QWindow>

#include <gtest/gtest.h>

namespace tavix::app {
namespace {

// Hidden only when the window is not shown at all; a minimised window keeps the work going.
TEST(WindowVisibilityTest, ReportsOnlyChangesBetweenHiddenAndShown) {
    QWindow window;
    WindowVisibility lifecycle(&window);
    EXPECT_FALSE(lifecycle.isShown());
    QStringList events;
    QObject::connect(&lifecycle, &WindowLifecycle::shown, [&events] { events << QStringLiteral("shown"); });
    QObject::connect(&lifecycle, &WindowLifecycle::hidden, [&events] { events << QStringLiteral("hidden"); });

    window.show();
    window.showMinimized();
    window.showNormal();
    window.hide();
    window.hide();
    window.show();
    test::waitUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(events, (QStringList{QStringLiteral("shown"), QStringLiteral("hidden"), QStringLiteral("shown")}));
    EXPECT_TRUE(lifecycle.isShown());
}

// The router poller over a real view: nothing is polled while the view is hidden, and showing it
// polls at once.
TEST(WindowVisibilityTest, TheRouterPollerPausesWhileTheViewIsHidden) {
    using router_status::SystemMonitor;
    auto router = std::make_shared<mikrotik::test::InMemoryMikroTikClient>();
    auto clock = std::make_shared<test::TestClock>();
    QQuickView view;
    view.show();
    state::ProviderContainer container;
    container.overrideWithValue(appClockProvider, std::shared_ptr<AppClock>(clock));
    container.overrideWithValue(mikrotik::mikrotikClientProvider, std::shared_ptr<mikrotik::MikroTikClient>(router));
    container.overrideWithValue(router_status::routerUpkeepProvider, router_status::RouterUpkeep{});
    container.overrideWithValue(windowLifecycleProvider,
                                std::shared_ptr<WindowLifecycle>(std::make_shared<WindowVisibility>(&view)));
    const auto polls = [&router] { return router->count(QStringLiteral("getSystemResource")); };
    const auto settle = [] { test::waitUntil([] { return false; }, std::chrono::milliseconds(20)); };

    container.read(router_status::systemMonitorProvider);
    settle();
    EXPECT_EQ(polls(), 1);
    view.hide();
    settle();
    clock->advance(SystemMonitor::pollInterval * 3);
    settle();
    EXPECT_EQ(polls(), 1);
    view.show();
    settle();
    EXPECT_EQ(polls(), 2);
    EXPECT_TRUE(container.read(router_status::systemMonitorProvider).connected);
}

} // namespace
} // namespace tavix::app
