/*
 * Tests the app-wide snack bar and the relative-time text against a test clock that each fixture
 * installs as the UI clock, so timeouts and refreshes move only when the test advances the clock.
 * The snack tests attach a host before showing and detach it at the end, and check visibility one
 * millisecond before and exactly at each timeout. The relative-time test checks the prefix, the
 * dash shown while no time is set, and the rebuilt text as the clock runs on.
 */
#include "ui/kit/kit_clock.h"
#include "support/test_clock.h"
#include "ui/kit/relative_time.h"
#include "ui/kit/snack.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tavix;
using namespace tavix::ui_kit;

namespace {

// Fixture shared by both suites; each test gets a fresh TestClock that it drives by hand.
class UiClockTest : public ::testing::Test {
protected:
    // Installing the clock before the test body lets advance() fire the snack timeout and the
    // relative-time refresh.
    void SetUp() override { setUiClock(clock); }
    void TearDown() override {
        // The snack is a singleton, so it is hidden before the clock is removed; otherwise a
        // message from one test could still be visible in the next.
        AppSnack::instance().hide();
        setUiClock(nullptr);
    }
    std::shared_ptr<test::TestClock> clock = std::make_shared<test::TestClock>();
};

using SnackTest = UiClockTest;
using RelativeTimeTest = UiClockTest;

} // namespace

TEST_F(SnackTest, EachKindShowsForItsTime) {
    AppSnack &snack = AppSnack::instance();
    snack.attachHost();
    // Durations per kind: 3500 ms for info and success, 5000 ms for error. For an error, advancing
    // 4999 ms leaves it shown and one more millisecond hides it.
    for (const auto &[kind, ms] :
         {std::pair{"info", 3500}, std::pair{"success", 3500}, std::pair{"error", 5000}}) {
        snack.show(QStringLiteral("رسالة"), QString::fromLatin1(kind));
        clock->advance(std::chrono::milliseconds(ms - 1));
        EXPECT_TRUE(snack.visible()) << kind;
        clock->advance(1ms);
        EXPECT_FALSE(snack.visible()) << kind;
    }
    snack.detachHost();
}

TEST_F(SnackTest, ANewMessageReplacesTheShownOneForItsFullTime) {
    AppSnack &snack = AppSnack::instance();
    snack.attachHost();
    snack.show(QStringLiteral("الأولى"), SnackKind::Error);
    clock->advance(3000ms);
    snack.show(QStringLiteral("الثانية"), SnackKind::Info);
    EXPECT_EQ(snack.message(), QStringLiteral("الثانية"));
    // The second message started at 3000 ms, so after 3499 ms more it has run 3499 of its 3500 ms
    // info time while the clock is at 6499 ms.
    clock->advance(3499ms); // past the end of the first one's 5 s
    EXPECT_TRUE(snack.visible());
    clock->advance(1ms);
    EXPECT_FALSE(snack.visible());
    snack.detachHost();
}

TEST_F(SnackTest, NothingShowsWithoutAHost) {
    AppSnack &snack = AppSnack::instance();
    // With no attachHost call, show leaves the snack hidden.
    snack.show(QStringLiteral("لا أحد يراها"), SnackKind::Info);
    EXPECT_FALSE(snack.visible());
}

TEST_F(RelativeTimeTest, PrefixWithTheTimeOrADash) {
    RelativeTime text;
    text.setPrefix(QStringLiteral("آخر تحديث "));
    EXPECT_EQ(text.text(), QStringLiteral("آخر تحديث —"));
    EXPECT_TRUE(text.tooltip().isEmpty());

    // A time 50 seconds old is worded as one minute ago, and a tooltip appears once a time is set.
    text.setTime(clock->now().addSecs(-50));
    EXPECT_EQ(text.text(), QStringLiteral("آخر تحديث منذ دقيقة"));
    EXPECT_FALSE(text.tooltip().isEmpty());
    // Every 30 s the text is built again from the clock.
    clock->advance(60s);
    // After 60 s more the time is 110 s old and the wording stays at one minute.
    EXPECT_EQ(text.text(), QStringLiteral("آخر تحديث منذ دقيقة"));
    clock->advance(30s);
    // At 140 s old the wording moves to the two-minute form.
    EXPECT_EQ(text.text(), QStringLiteral("آخر تحديث منذ دقيقتين"));
}
