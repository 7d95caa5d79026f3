/*
 * Gives the system clock real timers by wrapping a precise QTimer behind the ClockTimer interface,
 * and implements sleep for any clock by awaiting one single-shot timer from that clock's own
 * factory.
 */
#include "core/utils/app_clock.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

namespace tavix {

namespace {
class SystemClockTimer final : public ClockTimer {
public:
    SystemClockTimer() {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The single-shot setting is read again at each tick, so setting it after start still
            // stops the timer after that tick.
            if (isSingleShot()) {
                m_timer.stop();
            }
            Q_EMIT timeout();
        });
        m_timer.setTimerType(Qt::PreciseTimer);
    }
    void start(std::chrono::milliseconds interval) override {
        m_timer.setSingleShot(isSingleShot());
        m_timer.start(interval);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};
} // namespace

std::unique_ptr<ClockTimer> SystemClock::createTimer() { return std::make_unique<SystemClockTimer>(); }

const std::shared_ptr<AppClock> &AppClock::system() {
    // One shared instance, created on the first call.
    static const std::shared_ptr<AppClock> clock = std::make_shared<SystemClock>();
    return clock;
}

QCoro::Task<> AppClock::sleep(std::chrono::milliseconds delay) {
    std::unique_ptr<ClockTimer> timer = createTimer();
    timer->setSingleShot(true);
    timer->start(delay);
    // The timer lives in this coroutine frame and is released when the coroutine ends.
    co_await qCoro(timer.get(), &ClockTimer::timeout);
}

} // namespace tavix
