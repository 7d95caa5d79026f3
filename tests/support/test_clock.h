#pragma once

#include "core/utils/app_clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace tavix::test {

// A clock that stands still until the test advances it. advance() fires every timer that falls
// due on the way, in time order, with now() at each timer's due time.
class TestClock final : public AppClock {
public:
    explicit TestClock(QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC));
    ~TestClock() override;

    QDateTime now() const override { return m_now; }
    std::unique_ptr<ClockTimer> createTimer() override;

    void advance(std::chrono::milliseconds step);
    void set(QDateTime now) { m_now = std::move(now); }
    int activeTimerCount() const;
    // How long until the next active timer falls due; none when no timer is active.
    std::optional<std::chrono::milliseconds> untilNextTimer() const;

private:
    friend class TestClockTimer;
    QDateTime m_now;
    std::vector<class TestClockTimer *> m_timers;
};

} // namespace tavix::test
