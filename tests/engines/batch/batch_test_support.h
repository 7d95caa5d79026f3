#pragma once

// Helpers of the batch engine tests: a VuvaZuv set-up the test decides, and a clock whose "now"
// stands still while its timers run in real time (the engine's retry pauses are short).

#include "core/utils/app_clock.h"
#include "engines/batch/expiry_preflight.h"

#include <QDateTime>
#include <QString>
#include <ostream>
#include <memory>

namespace tavix::batch::fakes {

// What the audits of a router's VuvaZuv set-up show: `before` until the first apply, then `after`.
struct FakeVuvazuv {
    VuvazuvReadiness before;
    VuvazuvReadiness after;
    std::exception_ptr auditError;
    int audits = 0;
    int applies = 0;

    static VuvazuvReadiness complete(const QString &profile) {
        VuvazuvReadiness r{true, true, true, {}};
        r.profileLogin.insert(profile, true);
        return r;
    }
};

class FakeProgrammer : public VuvazuvProgrammer {
public:
    explicit FakeProgrammer(FakeVuvazuv &fake) : m_fake(fake) {}
    QCoro::Task<VuvazuvReadiness> audit() override {
        ++m_fake.audits;
        if (m_fake.auditError) {
            std::rethrow_exception(m_fake.auditError);
        }
        VuvazuvReadiness shown = m_fake.applies > 0 ? m_fake.after : m_fake.before;
        co_return shown;
    }
    QCoro::Task<> apply() override {
        ++m_fake.applies;
        co_return;
    }

private:
    FakeVuvazuv &m_fake;
};

inline VuvazuvProgrammerFactory fakeVuvazuv(FakeVuvazuv &fake) {
    return [&fake](auto, auto) { return std::make_unique<FakeProgrammer>(fake); };
}

class StillClock final : public AppClock {
public:
    explicit StillClock(QDateTime now) : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }
    std::unique_ptr<ClockTimer> createTimer() override { return AppClock::system()->createTimer(); }

private:
    QDateTime m_now;
};

} // namespace tavix::batch::fakes

// Texts in gtest's messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
