/*
 * Reports this device and its router to the account repository: the app build, a description of
 * the OS, the router's board and RouterOS version, and the network name from settings. The first
 * frame of the view and each router status change from the system monitor trigger a send. send
 * throttles these: a report goes out when none was sent yet, when ten minutes have passed, or when
 * the board and version pair changed. report runs detached and gathers the network name and build
 * number before it writes.
 */
#include "features/account/telemetry_reporter_controller.h"

#include "core/cloud/account.h"
#include "core/settings/settings_store.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "domain/router_status/system_monitor.h"
#include "features/account/first_frame.h"

#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace tavix::account {

namespace {
// The minimum gap in minutes between reports with the same board and version.
constexpr qint64 everyMinutes = 10;
}

TelemetryReporterController::TelemetryReporterController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

TelemetryReporterController::TelemetryReporterController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

void TelemetryReporterController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (container) {
        // The clock is read once and used for all throttling.
        m_clock = container->read(appClockProvider);
        m_subscription = container->listen(router_status::systemMonitorProvider, [this] { onStatus(); });
    }
}

void TelemetryReporterController::setView(QQuickItem *view) {
    if (m_view == view) {
        return;
    }
    m_view = view;
    // The first-frame send uses send's default board and version.
    afterFirstFrame(view, this, [this] { send(); });
    Q_EMIT viewChanged();
}

QString TelemetryReporterController::deviceInfo() {
    // OS name and version joined by a space; trimming drops the space when either part is empty.
    return (QSysInfo::productType() + u' ' + QSysInfo::productVersion()).trimmed();
}

void TelemetryReporterController::onStatus() {
    const router_status::SystemStatus &status = m_container->read(router_status::systemMonitorProvider);
    // Only connected, non-demo statuses that carry resource data are reported, so a demo router
    // never reaches the repository.
    if (status.connected && !status.isDemo && status.resource) {
        send(status.resource->boardName, status.resource->version);
    }
}

void TelemetryReporterController::send(const QString &board, const QString &version) {
    if (!m_container) {
        return;
    }
    const cloud::UidStream &uid = m_container->read(cloud::authUidProvider);
    // Nothing is sent until a signed-in uid is known: the stream must hold a value, and that value
    // must itself be set.
    if (!uid.value() || !*uid.value()) {
        return;
    }
    const QString key = board + u'|' + version;
    const QDateTime now = m_clock->now();
    // Minutes come from integer division: 599 seconds gives 9, which is not due, and 600 seconds
    // gives 10, which is due. A changed key, such as a new RouterOS version, is due at once.
    const bool due = !m_lastSentAt || m_lastSentAt->secsTo(now) / 60 >= everyMinutes || key != m_lastKey;
    if (!due) {
        return;
    }
    // Time and key are recorded before the report finishes, so a failed report still holds back
    // the next one for ten minutes.
    m_lastSentAt = now;
    m_lastKey = key;
    spawn(report(this, **uid.value(), board, version), u"telemetry"_s);
}

QCoro::Task<> TelemetryReporterController::report(QPointer<TelemetryReporterController> self, QString uid,
                                                  QString board, QString version) {
    QPointer<state::ProviderContainer> container = self->m_container;
    QString networkName;
    try {
        const settings::NetworkIdentity identity = co_await container->future(settings::networkIdentityProvider);
        networkName = identity.networkName;
    } catch (...) {
    }
    if (!container) {
        co_return;
    }
    // The network name and the build fall back to empty and 0 when their providers fail; the
    // report still goes out.
    int build = 0;
    try {
        const std::optional<int> number = co_await container->future(cloud::appBuildNumberProvider);
        build = number.value_or(0);
    } catch (...) {
    }
    if (!self || !container) {
        co_return;
    }
    try {
        std::shared_ptr<cloud::AccountRepository> repository = container->read(cloud::accountRepositoryProvider);
        co_await repository->reportTelemetry(uid, build, deviceInfo(), board, networkName, version);
    } catch (...) {
        // Not retried before the next trigger.
    }
}

} // namespace tavix::account
