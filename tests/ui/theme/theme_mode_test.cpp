/*
 * Tests the mapping of theme modes to stored text, ThemeModeController's load-then-set behaviour
 * against a fake store, and the Theme singleton's dark flag and colour transition. FakeStore's
 * load suspends until release() so a test can observe the controller mid-load, and it records each
 * saved mode in order. The Theme tests share the DesktopAppearance singleton: each turns reduced
 * motion on while resetting state so the reset is instant, and turns it off at the end.
 */
#include "ui/theme/desktop_appearance.h"
#include "core/utils/app_exception.h"
#include "support/wait.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_mode.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::theme;

namespace {

// A store whose load waits until the test releases it.
class FakeStore : public QObject, public ThemeModeStore {
    Q_OBJECT
public:
    // Text returned through themeModeFromStored once the load resumes.
    QString stored;
    bool failLoad = false;
    bool failSave = false;
    // If true before the controller is built, load skips the wait and finishes at once.
    bool released = false;
    // Stored text of each successful save, in order.
    QStringList saved;

    void release() {
        released = true;
        Q_EMIT releasedSignal();
    }

    // Waits for releasedSignal unless already released; failLoad is checked after the wait so a
    // test can make a pending load fail.
    QCoro::Task<ThemeMode> load() override {
        if (!released) {
            co_await qCoro(this, &FakeStore::releasedSignal);
        }
        if (failLoad) {
            throw AppException(QStringLiteral("تعذر القراءة"));
        }
        co_return themeModeFromStored(stored);
    }
    // Throws before recording, so a failed save leaves saved unchanged.
    QCoro::Task<> save(ThemeMode mode) override {
        if (failSave) {
            throw AppException(QStringLiteral("تعذر الحفظ"));
        }
        saved << themeModeToStored(mode);
        co_return;
    }

Q_SIGNALS:
    void releasedSignal();
};

} // namespace

// Parsing is exact: capitalised, padded, empty or unknown text falls back to System, and each mode
// survives a round trip through its stored text.
TEST(ThemeMode, StoredTextsReadExactlyOrAsSystem) {
    const std::pair<const char *, ThemeMode> cases[] = {
        {"light", ThemeMode::Light}, {"dark", ThemeMode::Dark},    {"system", ThemeMode::System},
        {"Dark", ThemeMode::System}, {" dark", ThemeMode::System}, {"", ThemeMode::System},
        {"blue", ThemeMode::System},
    };
    for (const auto &[text, mode] : cases) {
        EXPECT_EQ(themeModeFromStored(QString::fromUtf8(text)), mode) << text;
    }
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark, ThemeMode::System}) {
        EXPECT_EQ(themeModeFromStored(themeModeToStored(mode)), mode);
    }
    EXPECT_EQ(themeModeToStored(ThemeMode::System), QStringLiteral("system"));
}

TEST(ThemeModeController, FollowsTheSystemUntilTheStoredModeHasLoaded) {
    // With no store the controller starts and stays on System.
    ThemeModeController noDatabase(nullptr);
    EXPECT_EQ(noDatabase.mode(), ThemeMode::System);

    auto store = std::make_shared<FakeStore>();
    store->stored = QStringLiteral("dark");
    ThemeModeController controller(store);
    // Before release the mode is System and loading is true; after release exactly one modeChanged
    // is emitted for System to Dark.
    EXPECT_EQ(controller.mode(), ThemeMode::System);
    EXPECT_TRUE(controller.loading());
    QSignalSpy changed(&controller, &ThemeModeController::modeChanged);
    store->release();
    ASSERT_TRUE(test::waitUntil([&] { return !controller.loading(); }));
    EXPECT_EQ(controller.mode(), ThemeMode::Dark);
    EXPECT_EQ(changed.count(), 1);
}

TEST(ThemeModeController, AFailedLoadStaysOnSystem) {
    auto store = std::make_shared<FakeStore>();
    store->stored = QStringLiteral("dark");
    // released is also set, so the failing load runs as soon as the controller starts it.
    store->failLoad = true;
    store->released = true;
    ThemeModeController controller(store);
    ASSERT_TRUE(test::waitUntil([&] { return !controller.loading(); }));
    // A throwing load ends loading and leaves the mode on System.
    EXPECT_EQ(controller.mode(), ThemeMode::System);
}

TEST(ThemeModeController, SetAppliesAtOnceThenSaves) {
    auto store = std::make_shared<FakeStore>();
    store->released = true;
    ThemeModeController controller(store);
    ASSERT_TRUE(test::waitUntil([&] { return !controller.loading(); }));
    // The mode changes and the save is recorded as "light".
    test::waitFor(controller.set(ThemeMode::Light));
    EXPECT_EQ(controller.mode(), ThemeMode::Light);
    EXPECT_EQ(store->saved, QStringList{QStringLiteral("light")});

    // A failed save reaches the caller; the new mode stays for the rest of the run.
    store->failSave = true;
    // The save's exception propagates out of set, yet the mode stays Dark.
    EXPECT_THROW(test::waitFor(controller.set(ThemeMode::Dark)), AppException);
    EXPECT_EQ(controller.mode(), ThemeMode::Dark);
}

TEST(ThemeModeController, AChoiceMadeWhileLoadingIsNotUndoneByTheLoad) {
    auto store = std::make_shared<FakeStore>();
    store->stored = QStringLiteral("dark");
    ThemeModeController controller(store);
    // The load is still waiting here, but set does not wait for it and finishes with Light.
    test::waitFor(controller.set(ThemeMode::Light));
    store->release();
    ASSERT_TRUE(test::waitUntil([&] { return !controller.loading(); }));
    // The stored "dark" read on release is not applied over the earlier choice.
    EXPECT_EQ(controller.mode(), ThemeMode::Light);
}

TEST(Theme, DarkFollowsTheModeAndTheDesktop) {
    Theme &theme = Theme::instance();
    DesktopAppearance::instance().setReduceMotion(true); // colours switch at once
    DesktopAppearance::instance().setPrefersDark(false);
    // With no controller the mode is System, so dark follows prefersDark; reduced motion makes the
    // colours switch at once so surface can be compared right after.
    theme.useModeController(nullptr);
    EXPECT_EQ(theme.mode(), ThemeMode::System);
    EXPECT_FALSE(theme.dark());
    QSignalSpy changed(&theme, &Theme::changed);
    DesktopAppearance::instance().setPrefersDark(true);
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(theme.surface().rgba(), 0xFF0F1524u);

    auto controller = std::make_shared<ThemeModeController>(nullptr);
    theme.useModeController(controller);
    // A controller with no store throws from set, yet the Light mode is applied, so dark is false
    // even though the desktop prefers dark.
    EXPECT_THROW(test::waitFor(controller->set(ThemeMode::Light)), AppException); // no database yet
    EXPECT_FALSE(theme.dark());
    EXPECT_EQ(theme.modeName(), QStringLiteral("light"));
    theme.useModeController(nullptr);
    DesktopAppearance::instance().setReduceMotion(false);
}

TEST(Theme, AChangeOfBrightnessPassesThroughTheColoursOverTheTransition) {
    Theme &theme = Theme::instance();
    DesktopAppearance &desktop = DesktopAppearance::instance();
    // Reduced motion is on while resetting to light so the reset starts no transition, then turned
    // off for the test.
    desktop.setReduceMotion(true);
    desktop.setPrefersDark(false);
    theme.useModeController(nullptr);
    desktop.setReduceMotion(false);
    const QColor light = ColorScheme::light().surface;
    const QColor dark = ColorScheme::dark().surface;

    desktop.setPrefersDark(true);
    EXPECT_TRUE(theme.dark()); // the brightness itself changes at once
    // The dark flag flips at once, while surface starts at the light colour and moves over the 200
    // ms transition; at 100 ms it lies strictly between light and dark.
    EXPECT_EQ(theme.transition().duration(), 200);
    EXPECT_EQ(theme.surface(), light);
    theme.transition().setCurrentTime(100);
    const QColor halfway = theme.surface();
    EXPECT_NE(halfway, light);
    EXPECT_NE(halfway, dark);
    EXPECT_LT(halfway.lightness(), light.lightness());
    EXPECT_GT(halfway.lightness(), dark.lightness());

    // Back to light half way: it starts from the colours on screen, not from full dark.
    desktop.setPrefersDark(false);
    EXPECT_EQ(theme.surface(), halfway);
    // At the full transition time surface reaches light and the animation is no longer running.
    theme.transition().setCurrentTime(Theme::transitionMs);
    EXPECT_EQ(theme.surface(), light);
    EXPECT_NE(theme.transition().state(), QAbstractAnimation::Running);

    // Reduced motion: no transition.
    desktop.setReduceMotion(true);
    desktop.setPrefersDark(true);
    // With reduced motion the surface is the dark colour right after the switch.
    EXPECT_EQ(theme.surface(), dark);
    desktop.setPrefersDark(false);
    desktop.setReduceMotion(false);
}

#include "theme_mode_test.moc"
