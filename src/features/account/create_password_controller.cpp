/*
 * Lets an account with only a social sign-in add a password. attach reads the account's e-mail and
 * provider once from the auth service, and the e-mail decides whether the e-mail field is needed.
 * Saving validates and then awaits createPassword; a "requires-recent-login" failure sets
 * needsRelogin. reloginAndWait then reauthenticates and, on success, runs the save again with the
 * fields still held. Each step after an await first checks a QPointer to the controller.
 */
#include "features/account/create_password_controller.h"

#include "core/cloud/account.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "features/account/account_ui.h"
#include "features/account/form_rules.h"

using namespace Qt::StringLiterals;

namespace tavix::account {

CreatePasswordController::CreatePasswordController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

CreatePasswordController::CreatePasswordController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

void CreatePasswordController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    // Read only here; accountEmail and hasEmail are CONSTANT properties, so a later change to the
    // account's e-mail is not reflected.
    const std::shared_ptr<cloud::AuthService> &auth = container->read(cloud::authServiceProvider);
    m_accountEmail = auth->currentEmail().value_or(QString());
    m_providerId = auth->providerId();
}

QString CreatePasswordController::providerLabel() const {
    // Any provider id other than exactly "facebook.com", an empty one included, is labelled
    // Google.
    return m_providerId == u"facebook.com"_s ? u"Facebook"_s : u"Google"_s;
}

QString CreatePasswordController::reloginText() const {
    return u"أعد الدخول بحساب "_s + providerLabel() + u" ثم تابع"_s;
}

void CreatePasswordController::setShowPassword(bool on) {
    if (m_showPassword != on) {
        m_showPassword = on;
        Q_EMIT changed();
    }
}

void CreatePasswordController::setFields(QString email, QString password, QString confirmation) {
    m_email = std::move(email);
    m_password = std::move(password);
    m_confirmation = std::move(confirmation);
    Q_EMIT fieldsChanged();
}

void CreatePasswordController::setBusy(bool busy) {
    if (m_busy != busy) {
        m_busy = busy;
        Q_EMIT changed();
    }
}

bool CreatePasswordController::validate() {
    // With an e-mail on the account the field is not shown, and the service uses that e-mail.
    m_emailError = hasEmail() ? QString() : form_rules::email(m_email);
    m_passwordError = form_rules::password(m_password);
    // Compared with the password as typed, untrimmed, so a trailing space on only one of them
    // makes them differ.
    m_confirmationError = form_rules::confirmation(m_confirmation, m_password);
    Q_EMIT changed();
    return m_emailError.isEmpty() && m_passwordError.isEmpty() && m_confirmationError.isEmpty();
}

void CreatePasswordController::save() {
    spawn(saveAndWait(), u"password creation"_s);
}
void CreatePasswordController::reloginAndRetry() {
    spawn(reloginAndWait(), u"re-login"_s);
}
void CreatePasswordController::signOut() {
    signOutInBackground(m_container);
}

QCoro::Task<> CreatePasswordController::saveAndWait() {
    if (m_busy || !m_container || !validate()) {
        co_return;
    }
    Q_EMIT releaseFocus();
    setBusy(true);
    QPointer<CreatePasswordController> self(this);
    std::shared_ptr<cloud::AuthService> auth = m_container->read(cloud::authServiceProvider);
    // Passed empty when the account already has an e-mail, matching validate; otherwise the
    // trimmed field is sent.
    const QString email = hasEmail() ? QString() : m_email.trimmed();
    try {
        co_await auth->createPassword(m_password, email);
        // If the page was destroyed during the await, nothing more is touched, not even busy.
        if (!self) {
            co_return;
        }
        showSnack(u"أُنشئت كلمة المرور — يمكنك الآن الدخول من أي جهاز"_s);
        // Busy is cleared before passwordCreated is emitted, so a handler sees a settled
        // controller.
        setBusy(false);
        Q_EMIT passwordCreated();
        co_return;
    } catch (...) {
        // The exception is kept before the self check and rethrown locally to inspect its type:
        // only an AccountException with code "requires-recent-login" sets needsRelogin, and any
        // other failure clears it.
        const std::exception_ptr error = std::current_exception();
        if (!self) {
            co_return;
        }
        bool recent = false;
        try {
            std::rethrow_exception(error);
        } catch (const cloud::AccountException &e) {
            recent = e.code() == u"requires-recent-login"_s;
        } catch (...) {
        }
        m_needsRelogin = recent;
        showSnack(cloud::friendlyError(error), true);
    }
    setBusy(false);
}

QCoro::Task<> CreatePasswordController::reloginAndWait() {
    if (m_busy || !m_container) {
        co_return;
    }
    setBusy(true);
    QPointer<CreatePasswordController> self(this);
    std::shared_ptr<cloud::AuthService> auth = m_container->read(cloud::authServiceProvider);
    bool again = false;
    try {
        // A false result gets its own retry snack instead of a service error text.
        const bool ok = co_await auth->reauthenticate(std::nullopt);
        if (!self) {
            co_return;
        }
        if (ok) {
            m_needsRelogin = false;
            again = true;
        } else {
            showSnack(u"أُلغي تسجيل الدخول — أعد المحاولة"_s, true);
        }
    } catch (...) {
        if (!self) {
            co_return;
        }
        showSnack(cloud::friendlyError(std::current_exception()), true);
    }
    // Busy must be cleared before retrying, since saveAndWait returns at once while busy is set.
    setBusy(false);
    if (again) {
        // The retry validates again and uses the fields still held, which the re-login did not
        // clear.
        co_await saveAndWait();
    }
}

} // namespace tavix::account
