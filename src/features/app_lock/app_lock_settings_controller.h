#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace tavix::app_lock {

class AppLockController;

// The PIN settings screen: whether a PIN exists, whether the administration has the lock
// switched on, and the save and remove actions with their error line.
class AppLockSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY changed)
    Q_PROPERTY(bool switchOn READ switchOn NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    explicit AppLockSettingsController(QObject *parent = nullptr);
    explicit AppLockSettingsController(state::ProviderContainer &container, QObject *parent = nullptr);

    // The route of the screen, pushed from the settings screen's security section.
    static QUrl route();

    bool hasPin() const;
    bool switchOn() const;
    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }

    Q_INVOKABLE void save(const QString &currentPin, const QString &newPin, const QString &confirmation);
    Q_INVOKABLE void remove(const QString &currentPin);

Q_SIGNALS:
    void changed();
    // The action succeeded: the fields are emptied and `text` shown in a snack bar.
    void succeeded(const QString &text);

private:
    void attach(state::ProviderContainer *container);
    void run(std::function<QCoro::Task<>()> action, QString successText);

    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<AppLockController> m_lock;
    std::vector<state::Subscription> m_subscriptions;
    bool m_busy = false;
    QString m_errorText;
};

} // namespace tavix::app_lock
