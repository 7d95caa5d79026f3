#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavix::security {

class EmergencyLock;

// The state and texts of the emergency-lock switch row of the settings screen and of its two
// confirmation dialogs. The view opens a dialog only when requestLock()/requestUnlock() answer
// true (a guest gets the prompt to create an account instead); a dialog's confirm button calls
// confirmLock()/confirmUnlock(), and cancelling it calls nothing, so nothing changes.
class EmergencyLockController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString lockDialogTitle READ lockDialogTitle CONSTANT)
    Q_PROPERTY(QString lockDialogText READ lockDialogText CONSTANT)
    Q_PROPERTY(QString reasonLabel READ reasonLabel CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(QString confirmLockText READ confirmLockText CONSTANT)
    Q_PROPERTY(QString unlockDialogTitle READ unlockDialogTitle CONSTANT)
    Q_PROPERTY(QString unlockDialogText READ unlockDialogText CONSTANT)
    Q_PROPERTY(QString keepLockedText READ keepLockedText CONSTANT)
    Q_PROPERTY(QString confirmUnlockText READ confirmUnlockText CONSTANT)
public:
    explicit EmergencyLockController(QObject *parent = nullptr);

    // The container every controller works in (start-up sets the application's).
    static void setContainer(state::ProviderContainer *container);

    bool locked() const;
    bool busy() const { return m_busy; }
    QString title() const;
    QString subtitle() const;
    QString errorText() const { return m_errorText; }

    static QString lockDialogTitle();
    static QString lockDialogText();
    static QString reasonLabel();
    static QString cancelText();
    static QString confirmLockText();
    static QString unlockDialogTitle();
    static QString unlockDialogText();
    static QString keepLockedText();
    static QString confirmUnlockText();

    // Whether the view may open the lock (unlock) dialog; false for a guest, after the prompt
    // to create an account has been opened.
    Q_INVOKABLE bool requestLock();
    Q_INVOKABLE bool requestUnlock();
    Q_INVOKABLE void confirmLock(const QString &reason);
    Q_INVOKABLE void confirmUnlock();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> run(bool lock, QString reason);
    std::shared_ptr<EmergencyLock> emergencyLock() const;

    std::shared_ptr<EmergencyLock> m_lock;
    bool m_busy = false;
    QString m_errorText;
};

} // namespace tavix::security
