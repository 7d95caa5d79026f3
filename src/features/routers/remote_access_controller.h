#pragma once

#include "core/state/provider_container.h"
#include "infrastructure/mikrotik/system_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavix::routers {

// The advice of the remote access sheet for a path: [title, text].
QStringList remoteAccessAdvice(const mikrotik::RemoteAccessStatus &status);
QString remoteAccessPathName(mikrotik::RemoteAccessPath path);

// The remote access sheet: the diagnosis of the active router when it opens, the set-up on
// request and its result. The one-time password of a set-up lives in this object only: nothing
// writes it anywhere, and it goes with the sheet.
class RemoteAccessController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "busy", "error", "result" or "diagnosis", in that precedence.
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString publicAddress READ publicAddress NOTIFY changed)
    Q_PROPERTY(QString routerAddresses READ routerAddresses NOTIFY changed)
    Q_PROPERTY(QString routerOs READ routerOs NOTIFY changed)
    Q_PROPERTY(QString apiSsl READ apiSsl NOTIFY changed)
    Q_PROPERTY(bool plainApiOpen READ plainApiOpen NOTIFY changed)
    // "publicIp", "backToHome", "needsRelay" or "unknown".
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(QString adviceTitle READ adviceTitle NOTIFY changed)
    Q_PROPERTY(QString adviceText READ adviceText NOTIFY changed)
    Q_PROPERTY(QString enableLabel READ enableLabel NOTIFY changed)
    // "تجديد كلمة مرور " and the API user; empty without one.
    Q_PROPERTY(QString renewLabel READ renewLabel NOTIFY changed)
    Q_PROPERTY(QStringList doneSteps READ doneSteps NOTIFY changed)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY changed)
    Q_PROPERTY(QString remoteAddress READ remoteAddress NOTIFY changed)
    Q_PROPERTY(QString resultUser READ resultUser NOTIFY changed)
    Q_PROPERTY(QString resultPassword READ resultPassword NOTIFY changed)
public:
    explicit RemoteAccessController(QObject *parent = nullptr);
    explicit RemoteAccessController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~RemoteAccessController() override;

    QString view() const;
    QString errorText() const { return m_error; }
    QString publicAddress() const;
    QString routerAddresses() const;
    QString routerOs() const;
    QString apiSsl() const;
    bool plainApiOpen() const { return m_status && m_status->apiEnabled; }
    QString path() const;
    QString adviceTitle() const;
    QString adviceText() const;
    QString enableLabel() const;
    QString renewLabel() const;
    QStringList doneSteps() const;
    QStringList warnings() const;
    QString remoteAddress() const;
    QString resultUser() const { return m_setup ? m_setup->apiUser : QString(); }
    QString resultPassword() const { return m_setup && !m_setup->apiUser.isEmpty() ? m_setup->password : QString(); }

    Q_INVOKABLE void diagnose();
    // The enable button (false) or the renew button (true).
    Q_INVOKABLE void enable(bool rotatePassword);
    // Puts the value on the clipboard and says so.
    Q_INVOKABLE void copy(const QString &value, const QString &label) const;

    QCoro::Task<> runDiagnosis();
    QCoro::Task<> runEnable(bool rotatePassword);

Q_SIGNALS:
    void changed();

private:
    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_busy = true;
    QString m_error;
    std::optional<mikrotik::RemoteAccessStatus> m_status;
    std::optional<mikrotik::RemoteAccessSetup> m_setup;
};

} // namespace tavix::routers
