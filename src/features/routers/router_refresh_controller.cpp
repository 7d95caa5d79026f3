/*
 * Keeps four choices of what to clear and runs one refresh of the active router with them, through
 * the client read from the container. The report becomes a summary, a cleared flag and failure
 * lines. run() spawns runRefresh(). setChoice ignores edits while a run is busy, so the choices
 * sent are the ones shown.
 */
#include "features/routers/router_refresh_controller.h"

#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "ui/kit/snack.h"

using namespace Qt::StringLiterals;

namespace tavix::routers {

RouterRefreshController::RouterRefreshController(QObject *parent)
    : QObject(parent),
      m_container(state::viewContainer()) {}

RouterRefreshController::RouterRefreshController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent),
      m_container(&container) {}

RouterRefreshController::~RouterRefreshController() {
    *m_alive = false;
}

void RouterRefreshController::setChoice(bool &choice, bool on) {
    if (m_busy || choice == on) {
        return;
    }
    choice = on;
    Q_EMIT changed();
}

void RouterRefreshController::run() {
    if (canRun()) {
        spawn(runRefresh(), u"router refresh sheet"_s);
    }
}

QCoro::Task<> RouterRefreshController::runRefresh() {
    if (!canRun() || !m_container) {
        co_return;
    }
    std::shared_ptr<bool> flag = m_alive;
    std::shared_ptr<mikrotik::MikroTikClient> client = m_container->read(mikrotik::mikrotikClientProvider);
    m_busy = true;
    Q_EMIT changed();
    std::optional<mikrotik::RouterRefreshReport> report;
    std::exception_ptr failure;
    try {
        report = co_await client->refreshRouter(m_activeUsers, m_connectionTracking, m_cookies, m_dnsCache);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*flag) {
        co_return; // the sheet was closed meanwhile; the router finished on its own
    }
    m_busy = false;
    // On failure the choices and any earlier report stay as they were. Only busy changes before
    // the error goes to the snack bar.
    if (failure) {
        Q_EMIT changed();
        ui_kit::AppSnack::instance().show(userErrorText(failure), ui_kit::SnackKind::Error);
        co_return;
    }
    m_hasReport = true;
    m_summary = report->summary();
    // A successful run that cleared nothing leaves cleared false: for example zero cookies,
    // sessions and connections, with no DNS flush.
    m_cleared = report->cookies > 0 || report->sessions > 0 || report->connections > 0 || report->dnsFlushed;
    // Rebuilt on each successful run, with one line per step error.
    m_failures.clear();
    for (const QString &error : report->errors) {
        m_failures.append(u"تعذّر — "_s + error);
    }
    Q_EMIT changed();
}

} // namespace tavix::routers
