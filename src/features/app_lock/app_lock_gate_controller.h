#pragma once

#include "core/state/provider_container.h"
#include "features/app_lock/pin_entry_controller.h"

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavix::app_lock {

class AppLockController;

// The gate around the whole navigator: what covers the application ("none", "splash" while
// the PIN state is read, "lock" for the lock screen) and the relock when the window is hidden
// or minimised or the application is suspended, whatever the switch.
class AppLockGateController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString cover READ cover NOTIFY changed)
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(tavix::app_lock::PinEntryController *pinEntry READ pinEntry CONSTANT)
public:
    explicit AppLockGateController(QObject *parent = nullptr);
    explicit AppLockGateController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~AppLockGateController() override;

    QString cover() const { return m_cover; }
    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);
    PinEntryController *pinEntry() const { return m_pinEntry; }

Q_SIGNALS:
    void changed();
    void windowChanged();

private:
    void attach(state::ProviderContainer *container);
    void evaluate();
    void windowStateSeen();

    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<AppLockController> m_lock;
    std::vector<state::Subscription> m_subscriptions;
    QPointer<QWindow> m_window;
    QMetaObject::Connection m_visibility;
    PinEntryController *m_pinEntry = nullptr;
    QString m_cover = QStringLiteral("none");
};

} // namespace tavix::app_lock
