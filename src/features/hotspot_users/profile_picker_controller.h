#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavix::hotspot {

// The profile picker of the users screen: the router's hotspot profiles with their summaries.
class ProfilePickerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "loading", "error" or "ready".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // [{name, summary}]
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
public:
    explicit ProfilePickerController(QObject *parent = nullptr);
    explicit ProfilePickerController(state::ProviderContainer &container, QObject *parent = nullptr);

    QString phase() const;
    QString errorText() const;
    QVariantList entries() const;
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void changed();

private:
    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
};

} // namespace tavix::hotspot
