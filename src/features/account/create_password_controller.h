#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tavix::account {

// The password creation page of accounts that sign in only with Google or Facebook: the
// e-mail field when the account has none, the password and its confirmation (checked on
// save), the save, and the re-login offered after the service asked for a recent sign-in.
// `passwordCreated` is emitted once the password is stored.
class CreatePasswordController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString accountEmail READ accountEmail CONSTANT)
    Q_PROPERTY(bool hasEmail READ hasEmail CONSTANT)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY fieldsChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmation MEMBER m_confirmation NOTIFY fieldsChanged)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool needsRelogin READ needsRelogin NOTIFY changed)
    Q_PROPERTY(QString reloginText READ reloginText CONSTANT)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString confirmationError READ confirmationError NOTIFY changed)
public:
    explicit CreatePasswordController(QObject *parent = nullptr);
    explicit CreatePasswordController(state::ProviderContainer &container, QObject *parent = nullptr);

    QString accountEmail() const { return m_accountEmail; }
    bool hasEmail() const { return !m_accountEmail.isEmpty(); }
    bool showPassword() const { return m_showPassword; }
    void setShowPassword(bool on);
    bool busy() const { return m_busy; }
    bool needsRelogin() const { return m_needsRelogin; }
    // "Facebook" for accounts created with Facebook, "Google" otherwise.
    QString providerLabel() const;
    QString reloginText() const;
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    QString confirmationError() const { return m_confirmationError; }
    void setFields(QString email, QString password, QString confirmation);

    Q_INVOKABLE void save();
    Q_INVOKABLE void reloginAndRetry();
    Q_INVOKABLE void signOut();

    QCoro::Task<> saveAndWait();
    QCoro::Task<> reloginAndWait();

Q_SIGNALS:
    void changed();
    void fieldsChanged();
    void releaseFocus();
    void passwordCreated();

private:
    void attach(state::ProviderContainer *container);
    bool validate();
    void setBusy(bool busy);

    QPointer<state::ProviderContainer> m_container;
    QString m_accountEmail;
    QString m_providerId;
    QString m_email;
    QString m_password;
    QString m_confirmation;
    QString m_emailError;
    QString m_passwordError;
    QString m_confirmationError;
    bool m_showPassword = false;
    bool m_busy = false;
    bool m_needsRelogin = false;
};

} // namespace tavix::account
