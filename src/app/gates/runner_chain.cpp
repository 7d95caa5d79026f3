/*
 * Builds the background runners that live below the ready state. A static table of schedules fixes
 * their order. For each row, makeRunner creates a runner type of its own, or a generic
 * BackgroundRunner carrying the job that rootRunnerJob finds for the name. RunnerChain owns the
 * results. A chain is built at most once: either by the constructor that takes a container, or by
 * componentComplete against the view container. Two file-wide counters record how many chains were
 * built and how many built chains still exist.
 */
#include "app/gates/runner_chain.h"

#include "core/state/view_container.h"
#include "features/backup/auto_backup_runner.h"
#include "features/reports/usage_sampler.h"
#include "features/notifications/runners/alerts_runner.h"
#include "features/router_health/router_health_runner.h"
#include "features/router_scripts/screen/auto_install_runner.h"

#include <QQuickItem>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tavix::gates {

namespace {
// Raised on every successful build and never lowered, so it counts builds over the whole process.
int chainsBuilt = 0;
// Raised on build and lowered only by the destructor of a chain that was built, so chains left
// empty are never counted.
int chainsAlive = 0;
} // namespace

const std::vector<RunnerSchedule> &rootRunnerSchedules() {
    using Kind = RunnerSchedule::Kind;
    // Function-local static, built on the first call and returned as the same vector afterwards;
    // build creates runners in exactly this order.
    static const std::vector<RunnerSchedule> schedules = {
        notifications::PushRunner::defaultSchedule(),
        backup::AutoBackupRunner::defaultSchedule(),
        {u"RouterAutoBackupRunner"_s, Kind::periodic, 30s, 10800s},
        reports::UsageSamplerRunner::defaultSchedule(),
        notifications::AlertsRunner::defaultSchedule(),
        notifications::AdminAlertsRunner::defaultSchedule(),
        {u"DeliveryAutoUploadRunner"_s, Kind::periodic, 25s, 300s},
        router_health::RouterHealthRunner::defaultSchedule(),
        router_scripts::AutoInstallRunner::defaultSchedule(),
    };
    return schedules;
}

// Only two names have work here; every other name, including rows with no runner type of their
// own, gets an empty job.
runners::RunnerJob rootRunnerJob(const QString &name) {
    if (name == u"AutoInstallRunner"_s) {
        return router_scripts::autoInstallTurn;
    }
    if (name == backup::AutoBackupRunner::name) {
        return backup::autoBackupTurn;
    }
    return {};
}

namespace {
// A row whose runner is a type of its own is made as that type. `frame` is the chain's frame,
// which holds the home shell.
std::unique_ptr<BackgroundRunner> makeRunner(const RunnerSchedule &schedule, state::ProviderContainer &container,
                                             QQuickItem *frame) {
    if (schedule.name == backup::AutoBackupRunner::name) {
        return std::make_unique<backup::AutoBackupRunner>(container);
    }
    if (schedule.name == reports::UsageSamplerRunner::name) {
        return std::make_unique<reports::UsageSamplerRunner>(container);
    }
    if (schedule.name == notifications::PushRunner::name) {
        return std::make_unique<notifications::PushRunner>(container);
    }
    if (schedule.name == notifications::AlertsRunner::name) {
        return std::make_unique<notifications::AlertsRunner>(container);
    }
    if (schedule.name == notifications::AdminAlertsRunner::name) {
        return std::make_unique<notifications::AdminAlertsRunner>(container);
    }
    if (schedule.name == router_health::RouterHealthRunner::name) {
        // It shows what it found over the home shell.
        return std::make_unique<router_health::RouterHealthRunner>(container, frame);
    }
    // Any name not matched above, such as RouterAutoBackupRunner, becomes a generic runner built
    // from its schedule row and the job from rootRunnerJob, which is empty for that name.
    return std::make_unique<BackgroundRunner>(schedule, rootRunnerJob(schedule.name), container);
}
} // namespace

RunnerChain::RunnerChain(QObject *parent)
    : QObject(parent) {}

RunnerChain::RunnerChain(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    build(&container);
}

// Only a chain that ran build counted itself alive, so only such a chain lowers the count.
RunnerChain::~RunnerChain() {
    if (m_built) {
        --chainsAlive;
    }
}

// QML path: the default constructor builds nothing, and the chain builds here once the component
// is complete, against the application view container.
void RunnerChain::componentComplete() {
    build(state::viewContainer());
}

void RunnerChain::build(state::ProviderContainer *container) {
    // Stops a second build, for example the test constructor followed by componentComplete, and a
    // null container; in the null case the chain stays empty and is not counted.
    if (m_built || !container) {
        return;
    }
    m_built = true;
    ++chainsBuilt;
    ++chainsAlive;
    for (const RunnerSchedule &schedule : rootRunnerSchedules()) {
        // The parent becomes the frame only when it is a QQuickItem; any other parent gives null
        // through qobject_cast.
        m_runners.push_back(makeRunner(schedule, *container, qobject_cast<QQuickItem *>(parent())));
    }
}

int RunnerChain::builtCount() {
    return chainsBuilt;
}
int RunnerChain::aliveCount() {
    return chainsAlive;
}

} // namespace tavix::gates
