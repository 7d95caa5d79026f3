#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tavix::account {

// The sheet that turns a guest account into a full e-mail account without losing its data:
// three fields checked when the button is pressed, the link of the e-mail and password to the
// guest's authentication account, the upgrade of its profile and the reload of that profile.
// `finished` asks the view to close the sheet.
class GuestUpgradeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name MEMBER m_name NOTIFY fieldsChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY fieldsChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY fieldsChanged)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
public:
    explicit GuestUpgradeController(QObject *parent = nullptr);
    explicit GuestUpgradeController(state::ProviderContainer &container, QObject *parent = nullptr);

    bool showPassword() const { return m_showPassword; }
    void setShowPassword(bool on);
    bool busy() const { return m_busy; }
    QString nameError() const { return m_nameError; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    void setFields(QString name, QString email, QString password);

    Q_INVOKABLE void create();
    QCoro::Task<> createAndWait();

Q_SIGNALS:
    void changed();
    void fieldsChanged();
    void finished();

private:
    bool validate();
    void setBusy(bool busy);

    QPointer<state::ProviderContainer> m_container;
    QString m_name;
    QString m_email;
    QString m_password;
    QString m_nameError;
    QString m_emailError;
    QString m_passwordError;
    bool m_showPassword = false;
    bool m_busy = false;
};

} // namespace tavix::account
