/*
 * Wraps VuvazuvSetup behind the preflight's VuvazuvProgrammer interface and hands out a factory
 * that builds one wrapper per router client. audit() condenses the setup's findings into a
 * VuvazuvReadiness; apply() runs the setup's repair.
 */
#include "engines/batch/vuvazuv_programmer.h"

#include "infrastructure/mikrotik/scripts/vuvazuv_setup.h"

namespace tavix::batch {

namespace {

class SetupProgrammer : public VuvazuvProgrammer {
public:
    SetupProgrammer(std::shared_ptr<mikrotik::MikroTikClient> client, std::shared_ptr<AppClock> clock)
        : m_setup(std::move(client), [clock] { return (clock ? clock : AppClock::system())->now(); }) {}

    QCoro::Task<VuvazuvReadiness> audit() override {
        const mikrotik::VuvazuvAudit found = co_await m_setup.audit(false);
        VuvazuvReadiness readiness;
        readiness.timeOk = found.timeOk();
        readiness.dataOk = found.dataOk();
        // Clean only when the audit found no duplicates and no application scripts or schedulers.
        readiness.clean = found.duplicates().isEmpty() && found.appScripts.isEmpty() && found.appSchedulers.isEmpty();
        for (const auto &[profile, state] : found.logins) {
            // Each profile counts as ready only when its login state is ok; any other state
            // records false.
            readiness.profileLogin.insert(profile, state == mikrotik::VuvazuvLoginState::ok);
        }
        co_return readiness;
    }
    QCoro::Task<> apply() override { co_await m_setup.apply({}, false); }

private:
    mikrotik::VuvazuvSetup m_setup;
};

} // namespace

VuvazuvProgrammerFactory vuvazuvSetupProgrammers() {
    return [](std::shared_ptr<mikrotik::MikroTikClient> client, std::shared_ptr<AppClock> clock) {
        return std::make_unique<SetupProgrammer>(std::move(client), std::move(clock));
    };
}

} // namespace tavix::batch
