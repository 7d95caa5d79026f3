#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavix::navigation {

// Opens full pages on the application's page stack and switches the home shell's tab. Every
// page is pushed through here, so each gets the same error boundary (NavigationStack).
class AppNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // The home shell's tabs, for QML (the same order as HomeTab).
    enum Tab { Home = 0, Studio = 1, Financials = 2, Account = 3 };
    Q_ENUM(Tab)

    static AppNavigator &instance();
    static AppNavigator *create(QQmlEngine *, QJSEngine *);

    // The router connection settings screen.
    static QUrl routerSettingsRoute();

    // `page` is a route (a URL or its text) or a Component; `properties` are set on the new page
    // before it completes.
    Q_INVOKABLE void push(const QVariant &page, const QVariantMap &properties = {});
    Q_INVOKABLE void openRouterSettings() { push(QVariant(routerSettingsRoute())); }
    // Closes every page above the first one.
    Q_INVOKABLE void popToRoot() { Q_EMIT popToRootRequested(); }
    // Selects a tab of the home shell (in the view's container) and returns its index; pages
    // above the shell stay where they are.
    Q_INVOKABLE int goHomeTab(int tab);

Q_SIGNALS:
    void pushRequested(const QVariant &page, const QVariantMap &properties);
    void popToRootRequested();

private:
    // Not constructible from outside: QML then takes its instance from create(), the one C++
    // callers push to, rather than building one of its own that no one else sees.
    AppNavigator() = default;
};

} // namespace tavix::navigation
