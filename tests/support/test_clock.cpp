#include "support/test_clock.h"

#include <QCoreApplication>

#include <algorithm>

namespace tavix::test {

class TestClockTimer final : public ClockTimer {
public:
    explicit TestClockTimer(TestClock &clock) : m_clock(&clock) { m_clock->m_timers.push_back(this); }
    ~TestClockTimer() override {
        if (m_clock) {
            auto &timers = m_clock->m_timers;
            timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
        }
    }
    void start(std::chrono::milliseconds interval) override {
        if (!m_clock) {
            return; // its clock is gone: it never falls due
        }
        m_interval = interval;
        m_due = m_clock->m_now.addMSecs(interval.count());
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    bool m_active = false;
    std::chrono::milliseconds m_interval{0};
    QDateTime m_due;

    // Cleared when the clock goes first (a timer released with deleteLater may outlive it).
    TestClock *m_clock;
};

TestClock::TestClock(QDateTime start) : m_now(std::move(start)) {}

TestClock::~TestClock() {
    for (TestClockTimer *timer : m_timers) {
        timer->m_clock = nullptr;
    }
}

std::unique_ptr<ClockTimer> TestClock::createTimer() { return std::make_unique<TestClockTimer>(*this); }

int TestClock::activeTimerCount() const {
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](auto *t) { return t->m_active; }));
}

std::optional<std::chrono::milliseconds> TestClock::untilNextTimer() const {
    std::optional<std::chrono::milliseconds> next;
    for (const TestClockTimer *timer : m_timers) {
        if (timer->m_active) {
            const std::chrono::milliseconds in{m_now.msecsTo(timer->m_due)};
            if (!next || in < *next) {
                next = in;
            }
        }
    }
    return next;
}

void TestClock::advance(std::chrono::milliseconds step) {
    const QDateTime end = m_now.addMSecs(step.count());
    for (;;) {
        TestClockTimer *next = nullptr;
        for (TestClockTimer *timer : m_timers) {
            if (timer->m_active && timer->m_due <= end && (!next || timer->m_due < next->m_due)) {
                next = timer;
            }
        }
        if (!next) {
            break;
        }
        m_now = next->m_due;
        if (next->isSingleShot()) {
            next->m_active = false;
        } else {
            next->m_due = next->m_due.addMSecs(std::max<qint64>(1, next->m_interval.count()));
        }
        Q_EMIT next->timeout();
        // Let coroutines resumed by the timer run before the next one fires.
        QCoreApplication::processEvents();
    }
    m_now = end;
}

} // namespace tavix::test
