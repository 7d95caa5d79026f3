#pragma once

#include "core/state/provider_container.h"

#include <QDateTime>
#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace tavix {

// A timer that runs on an AppClock: real time for SystemClock, test time for a test clock.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClockTimer() override = default;

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void timeout();

private:
    bool m_singleShot = false;
};

// The replaceable source of the current time and of timers. Code that needs "now" or waits
// reads the clock from appClockProvider, so tests can put a clock there that they advance.
class AppClock {
public:
    virtual ~AppClock() = default;

    virtual QDateTime now() const = 0;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
    virtual std::unique_ptr<ClockTimer> createTimer() = 0;

    // Resumes after `delay` of this clock's time.
    QCoro::Task<> sleep(std::chrono::milliseconds delay);

    // The process-wide real clock.
    static const std::shared_ptr<AppClock> &system();
};

class SystemClock final : public AppClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::unique_ptr<ClockTimer> createTimer() override;
};

inline const state::Provider<std::shared_ptr<AppClock>> appClockProvider{
    QStringLiteral("appClock"), [](state::Ref &) { return AppClock::system(); }};

} // namespace tavix
