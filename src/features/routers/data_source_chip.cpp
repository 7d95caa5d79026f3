#include "app/home/data_source_chip.h"

#include "core/state/view_container.h"
#include "features/dashboard/system_monitor.h"

#include <QJSEngine>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tavix::home {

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
    m_subscriptions.push_back(container->listen(dashboard::systemMonitorProvider, [this] { evaluate(); }));
    evaluate();
}

void DataSourceChipController::evaluate() {
    const dashboard::SystemStatus &status = m_container->read(dashboard::systemMonitorProvider);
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
    return u"link_off"_s;
}

AppNavigator &AppNavigator::instance() {
    static AppNavigator *navigator = new AppNavigator();
    return *navigator;
}

AppNavigator *AppNavigator::create(QQmlEngine *, QJSEngine *) {
    AppNavigator *navigator = &instance();
    QJSEngine::setObjectOwnership(navigator, QJSEngine::CppOwnership);
    return navigator;
}

QUrl AppNavigator::routerSettingsRoute() { return QUrl(u"qrc:/Tavix/Settings/SettingsScreen.qml"_s); }

void AppNavigator::push(const QUrl &route) { Q_EMIT pushRequested(route); }

} // namespace tavix::home
