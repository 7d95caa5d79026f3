/*
 * Turns the system monitor's status into a chip kind, label and icon, evaluating again on each
 * status change and emitting changed() each time.
 */
#include "features/routers/data_source_chip.h"

#include "core/state/view_container.h"
#include "domain/router_status/system_monitor.h"


using namespace Qt::StringLiterals;

namespace tavix::routers {

DataSourceChipController::DataSourceChipController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

DataSourceChipController::DataSourceChipController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

void DataSourceChipController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    m_subscriptions.push_back(container->listen(router_status::systemMonitorProvider, [this] { evaluate(); }));
    evaluate();
}

void DataSourceChipController::evaluate() {
    const router_status::SystemStatus &status = m_container->read(router_status::systemMonitorProvider);
    // Checked in this order, so demo wins over loading and loading over connected; a demo status
    // that is also loading shows as demo.
    m_kind = status.isDemo            ? u"demo"_s
             : status.settingsLoading ? u"loading"_s
             : status.connected       ? u"connected"_s
                                      : u"disconnected"_s;
    m_label = status.sourceLabel();
    Q_EMIT changed();
}

QString DataSourceChipController::iconName() const {
    if (m_kind == u"demo"_s) {
        return u"science"_s;
    }
    if (m_kind == u"loading"_s) {
        return u"hourglass_empty"_s;
    }
    // Every kind other than demo and loading, connected included, gets this icon.
    return u"link_off"_s;
}

} // namespace tavix::routers
