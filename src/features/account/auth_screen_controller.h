#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavix::account {

// The sign-in and registration screen: its two modes, the four fields with their messages
// (checked only on submit), the busy flag, the password reset and guest entry. A registration
// leaves the name and WhatsApp number pending for the profile created after verification.
class AuthScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool registerMode READ registerMode WRITE setRegisterMode NOTIFY changed)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool guestAllowed READ guestAllowed NOTIFY changed)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY fieldsChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY fieldsChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY fieldsChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
public:
    explicit AuthScreenController(QObject *parent = nullptr);
    explicit AuthScreenController(state::ProviderContainer &container, QObject *parent = nullptr);

    bool registerMode() const { return m_registerMode; }
    void setRegisterMode(bool on);
    bool showPassword() const { return m_showPassword; }
    void setShowPassword(bool on);
    bool busy() const { return m_busy; }
    bool guestAllowed() const { return m_guestAllowed; }
    QString nameError() const { return m_nameError; }
    QString phoneError() const { return m_phoneError; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    void setFields(QString name, QString phone, QString email, QString password);

    // Signs in or registers; ignored while busy, stops at the first invalid field.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void resetPassword();
    Q_INVOKABLE void enterAsGuest();
    Q_INVOKABLE void openPrivacyPolicy();

    QCoro::Task<> submitAndWait();
    QCoro::Task<> resetPasswordAndWait();
    QCoro::Task<> enterAsGuestAndWait();

Q_SIGNALS:
    void changed();
    void fieldsChanged();
    // The form passed: the view takes the keyboard focus away.
    void releaseFocus();

private:
    void attach(state::ProviderContainer *container);
    bool validate();
    void setBusy(bool busy);

    QPointer<state::ProviderContainer> m_container;
    std::optional<state::Subscription> m_configSubscription;
    QString m_name;
    QString m_phone;
    QString m_email;
    QString m_password;
    QString m_nameError;
    QString m_phoneError;
    QString m_emailError;
    QString m_passwordError;
    bool m_registerMode = false;
    bool m_showPassword = false;
    bool m_busy = false;
    bool m_guestAllowed = true;
};

} // namespace tavix::account
