/*
 * Drives the sign-in and registration form: QML writes the fields and flags, and the three async
 * actions start through `spawn`. A submit validates, raises busy, copies the inputs and awaits the
 * auth service. Success raises the pending-session-claim flag; failure clears any pending name and
 * phone and shows a snack. The guest flag follows the app configuration through a subscription
 * made in attach. The coroutines hold QPointers to the controller and container, so steps after an
 * await touch them only if they still exist.
 */
#include "features/account/auth_screen_controller.h"

#include "core/cloud/account.h"
#include "core/cloud/app_config.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "features/account/account_ui.h"
#include "features/account/form_rules.h"
#include "features/legal/about_controller.h"
#include "ui/navigation/app_navigator.h"

using namespace Qt::StringLiterals;

namespace tavix::account {

AuthScreenController::AuthScreenController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

AuthScreenController::AuthScreenController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

void AuthScreenController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    auto follow = [this] {
        // Before the configuration arrives its defaults apply, which allow guests.
        m_guestAllowed = m_container->read(cloud::appConfigProvider).guestLoginEnabled;
        Q_EMIT changed();
    };
    m_configSubscription = container->listen(cloud::appConfigProvider, follow);
    // Called once directly so m_guestAllowed holds the current configuration at once instead of
    // waiting for its first change.
    follow();
}

void AuthScreenController::setRegisterMode(bool on) {
    // The setters emit only on a real change, so bindings are not re-evaluated needlessly.
    if (m_registerMode != on) {
        m_registerMode = on;
        Q_EMIT changed();
    }
}

void AuthScreenController::setShowPassword(bool on) {
    if (m_showPassword != on) {
        m_showPassword = on;
        Q_EMIT changed();
    }
}

void AuthScreenController::setFields(QString name, QString phone, QString email, QString password) {
    m_name = std::move(name);
    m_phone = std::move(phone);
    m_email = std::move(email);
    m_password = std::move(password);
    // Field writes have their own signal, so typing does not re-notify the errors and flags bound
    // to `changed`.
    Q_EMIT fieldsChanged();
}

void AuthScreenController::setBusy(bool busy) {
    if (m_busy != busy) {
        m_busy = busy;
        Q_EMIT changed();
    }
}

bool AuthScreenController::validate() {
    // Name and phone are checked only in register mode; in sign-in mode their errors are cleared
    // so messages from an earlier register attempt vanish. All four are computed even when an
    // earlier one fails, so every message shows at once.
    m_nameError = m_registerMode ? form_rules::name(m_name) : QString();
    m_phoneError = m_registerMode ? form_rules::whatsApp(m_phone) : QString();
    m_emailError = form_rules::email(m_email);
    m_passwordError = form_rules::password(m_password);
    Q_EMIT changed();
    return m_nameError.isEmpty() && m_phoneError.isEmpty() && m_emailError.isEmpty() &&
           m_passwordError.isEmpty();
}

void AuthScreenController::submit() {
    spawn(submitAndWait(), u"sign-in"_s);
}
void AuthScreenController::resetPassword() {
    spawn(resetPasswordAndWait(), u"password reset"_s);
}
void AuthScreenController::enterAsGuest() {
    spawn(enterAsGuestAndWait(), u"guest sign-in"_s);
}
void AuthScreenController::openPrivacyPolicy() {
    navigation::AppNavigator::instance().push(legal::privacyPolicyRoute());
}

QCoro::Task<> AuthScreenController::submitAndWait() {
    // A second tap while busy, a missing container or an invalid form ends the task before
    // anything is sent.
    if (m_busy || !m_container || !validate()) {
        co_return;
    }
    Q_EMIT releaseFocus();
    setBusy(true);
    // The view may destroy the controller or container during the awaits below; these QPointers
    // let the later steps check first.
    QPointer<AuthScreenController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    // The inputs are copied before awaiting so edits made during the request do not change what is
    // sent; e-mail and name are trimmed, the password is kept as typed.
    const QString email = m_email.trimmed();
    const QString password = m_password;
    const QString name = m_name.trimmed();
    const bool registering = m_registerMode;
    std::shared_ptr<cloud::AuthService> auth = container->read(cloud::authServiceProvider);
    try {
        if (registering) {
            // The pending name and phone are set before awaiting registerUser, so they are already
            // in place when the account appears.
            container->setState(cloud::pendingDisplayNameProvider, std::optional<QString>(name));
            container->setState(cloud::pendingPhoneProvider, std::optional<QString>(m_phone.trimmed()));
            co_await auth->registerUser(email, password, name);
        } else {
            co_await auth->signIn(email, password);
        }
        if (container) {
            // The claim flag is raised after both sign-in and registration, and only if the
            // container outlived the await.
            container->setState(cloud::pendingSessionClaimProvider, true);
        }
    } catch (...) {
        if (registering && container) {
            // No profile may later be made from a registration that failed.
            container->setState(cloud::pendingDisplayNameProvider, std::optional<QString>());
            container->setState(cloud::pendingPhoneProvider, std::optional<QString>());
        }
        showSnack(cloud::friendlyError(std::current_exception()), true);
    }
    // Busy is reset after both success and failure, but only while the controller still exists.
    if (self) {
        setBusy(false);
    }
}

QCoro::Task<> AuthScreenController::resetPasswordAndWait() {
    const QString email = m_email.trimmed();
    // A cheap check before calling the service: empty text or text without '@' gets a hint snack
    // and no request; unlike form_rules::email, no '.' is needed.
    if (email.isEmpty() || !email.contains(u'@')) {
        showSnack(u"اكتب بريدك الإلكتروني أولاً ثم اضغط \"نسيت كلمة المرور\""_s, true);
        co_return;
    }
    // The hint above shows even when there is no container.
    if (!m_container) {
        co_return;
    }
    std::shared_ptr<cloud::AuthService> auth = m_container->read(cloud::authServiceProvider);
    try {
        // This path does not touch busy, so the form stays usable while the request runs.
        co_await auth->sendPasswordReset(email);
        showSnack(u"أرسلنا رابط إعادة التعيين إلى "_s + email);
    } catch (...) {
        showSnack(cloud::friendlyError(std::current_exception()), true);
    }
}

QCoro::Task<> AuthScreenController::enterAsGuestAndWait() {
    if (m_busy || !m_container) {
        co_return;
    }
    setBusy(true);
    QPointer<AuthScreenController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    std::shared_ptr<cloud::AuthService> auth = container->read(cloud::authServiceProvider);
    try {
        const QString uid = co_await auth->signInAnonymously();
        // An empty uid is treated as no session: nothing is claimed and no error shows.
        if (!uid.isEmpty() && container) {
            container->setState(cloud::pendingSessionClaimProvider, true);
        }
    } catch (...) {
        showSnack(cloud::friendlyError(std::current_exception()), true);
    }
    if (self) {
        setBusy(false);
    }
}

} // namespace tavix::account
