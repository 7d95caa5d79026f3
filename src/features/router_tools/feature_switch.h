#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace tavix::router_tools {

// One global cloud switch as a screen sees it: on only while the configuration is loaded and
// holds true for the key; it follows every configuration update.
class FeatureSwitch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY changed)
    Q_PROPERTY(bool on READ on NOTIFY changed)
public:
    explicit FeatureSwitch(QObject *parent = nullptr);
    explicit FeatureSwitch(state::ProviderContainer &container, QObject *parent = nullptr);

    QString key() const { return m_key; }
    void setKey(const QString &key);
    bool on() const;

    static bool isOn(state::ProviderContainer *container, const QString &key);

Q_SIGNALS:
    void changed();

private:
    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    QString m_key;
};

} // namespace tavix::router_tools
