/*
 * Runs an MNDP search for the discovery sheet and turns each router found into a row of address,
 * title and subtitle for QML. search() spawns runSearch(), which clears the rows, awaits
 * Mndp::discover with the options read from the container, and then publishes the new rows.
 * changed() fires once as the search starts and once as it ends.
 */
#include "features/routers/discovery_sheet_controller.h"

#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "features/routers/discovery_options.h"
#include "infrastructure/mikrotik/net/mndp.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavix::routers {

DiscoverySheetController::DiscoverySheetController(QObject *parent)
    : QObject(parent),
      m_container(state::viewContainer()) {}

DiscoverySheetController::DiscoverySheetController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent),
      m_container(&container) {}

DiscoverySheetController::~DiscoverySheetController() {
    *m_alive = false;
}

void DiscoverySheetController::search() {
    if (!m_searching) {
        spawn(runSearch(), u"router discovery sheet"_s);
    }
}

QCoro::Task<> DiscoverySheetController::runSearch() {
    // runSearch is public, so it repeats the guard of search(). m_searching is set before the
    // await, so a search() made while one waits is ignored.
    if (m_searching || !m_container) {
        co_return;
    }
    // The coroutine frame keeps its own copy of the flag. After the await this object may be
    // destroyed, and the destructor sets the flag false.
    std::shared_ptr<bool> alive = m_alive;
    m_searching = true;
    m_routers.clear();
    Q_EMIT changed();
    const mikrotik::net::DiscoveryOptions options = m_container->read(discoveryOptionsProvider);
    const QList<mikrotik::net::DiscoveredRouter> found = co_await mikrotik::net::Mndp::discover(options);
    if (!*alive) {
        co_return; // the sheet was closed meanwhile
    }
    QVariantList rows;
    for (const mikrotik::net::DiscoveredRouter &router : found) {
        QVariantMap row;
        row[u"address"_s] = router.address;
        // A router without an identity is titled by its address.
        row[u"title"_s] = router.identity.isEmpty() ? router.address : router.identity;
        row[u"subtitle"_s] = router.foundByProbe ? router.address + u" · خدمة api مفتوحة"_s : router.subtitle();
        rows.append(row);
    }
    m_routers = rows;
    m_searching = false;
    Q_EMIT changed();
}

} // namespace tavix::routers
