#include "app/window_visibility.h"
#include "support/wait.h"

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

} // namespace
} // namespace tavix::app
