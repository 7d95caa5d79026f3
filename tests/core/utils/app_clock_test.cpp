#include "core/utils/app_clock.h"
#include "support/test_clock.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace std::chrono_literals;

TEST(TestClock, AdvancingFiresTimersInOrderWithoutSleeping) {
    test::TestClock clock;
    const qint64 start = clock.nowMs();
    auto repeating = clock.createTimer();
    auto once = clock.createTimer();
    once->setSingleShot(true);

    std::vector<std::pair<char, qint64>> fired;
    QObject::connect(repeating.get(), &ClockTimer::timeout, [&] { fired.emplace_back('r', clock.nowMs() - start); });
    QObject::connect(once.get(), &ClockTimer::timeout, [&] { fired.emplace_back('o', clock.nowMs() - start); });
    repeating->start(std::chrono::minutes(5));
    once->start(30s);

    clock.advance(std::chrono::minutes(11));
    const std::vector<std::pair<char, qint64>> expected{{'o', 30'000}, {'r', 300'000}, {'r', 600'000}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock.nowMs() - start, 660'000);
    EXPECT_FALSE(once->isActive());
    EXPECT_TRUE(repeating->isActive());
}

TEST(TestClock, SleepResumesWhenTheClockReachesTheDelay) {
    test::TestClock clock;
    bool resumed = false;
    auto sleeper = [&]() -> QCoro::Task<> {
        co_await clock.sleep(30s);
        resumed = true;
    };
    auto task = sleeper();
    clock.advance(29s);
    EXPECT_FALSE(resumed);
    clock.advance(1s);
    EXPECT_TRUE(resumed);
}

TEST(SystemClock, TimerFiresOnRealTime) {
    auto timer = AppClock::system()->createTimer();
    timer->setSingleShot(true);
    bool fired = false;
    QObject::connect(timer.get(), &ClockTimer::timeout, [&] { fired = true; });
    timer->start(1ms);
    EXPECT_TRUE(test::waitUntil([&] { return fired; }));
}
