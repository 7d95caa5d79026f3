#include "domain/runners/background_runner.h"

#include "core/utils/window_lifecycle.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <QCoroSignal>

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::runners;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

class FakeWindow final : public WindowLifecycle {
public:
    bool isShown() const override { return shown_; }
    void set(bool shown) {
        shown_ = shown;
        shown ? Q_EMIT this->shown() : Q_EMIT hidden();
    }

private:
    bool shown_ = true;
};

// A job that counts its starts and, while `hold` is set, waits until the test lets it go.
struct Work {
    int started = 0;
    int ended = 0;
    int sawStopped = 0;
    bool hold = false;
    QObject gate;

    void release() {
        hold = false;
        gate.setObjectName(gate.objectName() + u'.');
    }
    RunnerJob job() {
        return [this](RunnerTurn turn) -> QCoro::Task<bool> {
            ++started;
            while (hold) {
                co_await qCoro(&gate, &QObject::objectNameChanged);
            }
            turn.stopped() ? ++sawStopped : ++ended;
            co_return true;
        };
    }
};

class Runners : public test::ContainerTest {
protected:
    std::unique_ptr<BackgroundRunner> periodic(RunnerJob job, bool skipsGuest = true, bool pauses = false) {
        return std::make_unique<BackgroundRunner>(
            RunnerSchedule{u"Every5Min"_s, RunnerSchedule::Kind::periodic, 30s, 300s, skipsGuest, pauses},
            std::move(job), *container);
    }
    void settle() { test::waitUntil([] { return false; }, 20ms); }
    Work work;
};

TEST_F(Runners, APeriodicRowRunsOncePerPeriodAndNeverOverAStillRunningTurn) {
    account->signInAsOperator();
    auto runner = periodic(work.job());
    clock->advance(29s);
    EXPECT_EQ(work.started, 0);
    clock->advance(1s);
    settle();
    EXPECT_EQ(work.started, 1);
    EXPECT_EQ(work.ended, 1);
    clock->advance(300s);
    settle();
    EXPECT_EQ(work.started, 2);

    // A turn that outlasts two periods keeps the runner from starting another meanwhile.
    work.hold = true;
    clock->advance(300s);
    settle();
    EXPECT_EQ(work.started, 3);
    EXPECT_TRUE(runner->isRunning());
    clock->advance(600s);
    settle();
    EXPECT_EQ(work.started, 3);
    work.release();
    settle();
    EXPECT_EQ(work.ended, 3);
    EXPECT_FALSE(runner->isRunning());
    clock->advance(300s);
    settle();
    EXPECT_EQ(work.started, 4);
}

TEST_F(Runners, AGuestGetsNoTurnWhereTheRowSaysSo) {
    account->signInAsGuest();
    auto skipping = periodic(work.job());
    Work other;
    auto forAll = periodic(other.job(), /*skipsGuest=*/false);
    clock->advance(30s);
    settle();
    EXPECT_EQ(work.started, 0);
    EXPECT_EQ(skipping->turns(), 0);
    EXPECT_EQ(other.started, 1);

    account->signInAsOperator();
    clock->advance(300s);
    settle();
    EXPECT_EQ(work.started, 1);
    EXPECT_EQ(other.started, 2);
}

TEST_F(Runners, AHiddenWindowPausesTheRowAndItCatchesUpOnceWhenShown) {
    account->signInAsOperator();
    auto window = std::make_shared<FakeWindow>();
    container->overrideWithValue(windowLifecycleProvider, std::shared_ptr<WindowLifecycle>(window));
    auto runner = periodic(work.job(), true, /*pauses=*/true);
    window->set(false);
    clock->advance(30s + 600s); // three turns fall due while hidden
    settle();
    EXPECT_EQ(work.started, 0);
    EXPECT_TRUE(runner->isPaused());
    window->set(true);
    settle();
    EXPECT_EQ(work.started, 1);
    clock->advance(300s);
    settle();
    EXPECT_EQ(work.started, 2);
}

TEST_F(Runners, TheRowStopsWithItsContainerAndATurnStillGoingSeesIt) {
    account->signInAsOperator();
    auto runner = periodic(work.job());
    work.hold = true;
    clock->advance(30s);
    settle();
    ASSERT_EQ(work.started, 1);

    account.reset();
    container.reset();
    EXPECT_FALSE(runner->scheduled());
    work.release();
    settle();
    EXPECT_EQ(work.sawStopped, 1);
    EXPECT_EQ(work.ended, 0);
    clock->advance(900s);
    settle();
    EXPECT_EQ(work.started, 1);
    EXPECT_EQ(clock->activeTimerCount(), 0);
}

TEST_F(Runners, AnEmptyRowKeepsItsScheduleAndAnEventRowRunsOnlyWhenTriggered) {
    account->signInAsOperator();
    auto empty = periodic({});
    BackgroundRunner onEvent(RunnerSchedule{u"OnEvent"_s, RunnerSchedule::Kind::onEvent}, work.job(), *container);
    clock->advance(330s);
    settle();
    EXPECT_EQ(empty->turns(), 2);
    EXPECT_EQ(work.started, 0);
    onEvent.trigger();
    settle();
    EXPECT_EQ(work.started, 1);
}

} // namespace
