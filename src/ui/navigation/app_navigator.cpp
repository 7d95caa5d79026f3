#include "ui/navigation/app_navigator.h"

#include "core/state/view_container.h"
#include "ui/navigation/home_tab.h"

#include <QJSEngine>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::navigation {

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

void AppNavigator::push(const QVariant &page, const QVariantMap &properties) {
    Q_EMIT pushRequested(page, properties);
}

int AppNavigator::goHomeTab(int tab) {
    const int index = std::clamp(tab, 0, homeTabCount - 1);
    state::ProviderContainer *container = state::viewContainer();
    if (!container) {
        return index;
    }
    return navigation::goHomeTab(*container, HomeTab(index));
}

} // namespace tavix::navigation
