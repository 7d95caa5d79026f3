#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QJSEngine;
class QQmlEngine;

namespace tavix::home {

// Where the data on screen comes from, for the header chip: the demo client, router settings
// still loading, a connected router, or none.
class DataSourceChipController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString iconName READ iconName NOTIFY changed)
public:
    explicit DataSourceChipController(QObject *parent = nullptr);
    explicit DataSourceChipController(state::ProviderContainer &container, QObject *parent = nullptr);

    // "demo", "loading", "connected" or "disconnected".
    QString kind() const { return m_kind; }
    QString label() const { return m_label; }
    QString iconName() const;

Q_SIGNALS:
    void changed();

private:
    void attach(state::ProviderContainer *container);
    void evaluate();

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    QString m_kind = QStringLiteral("disconnected");
    QString m_label;
};

// Opens full pages on the application's navigator.
class AppNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static AppNavigator &instance();
    static AppNavigator *create(QQmlEngine *, QJSEngine *);

    // The router connection settings screen.
    static QUrl routerSettingsRoute();

    Q_INVOKABLE void push(const QUrl &route);
    Q_INVOKABLE void openRouterSettings() { push(routerSettingsRoute()); }
    // Closes every page above the first one.
    Q_INVOKABLE void popToRoot() { Q_EMIT popToRootRequested(); }

Q_SIGNALS:
    void pushRequested(const QUrl &route);
    void popToRootRequested();

private:
    // Not constructible from outside: QML then takes its instance from create(), the one C++
    // callers push to, rather than building one of its own that no one else sees.
    AppNavigator() = default;
};

} // namespace tavix::home
