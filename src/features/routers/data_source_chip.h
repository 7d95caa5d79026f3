#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavix::routers {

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

} // namespace tavix::routers
