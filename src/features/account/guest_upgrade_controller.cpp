/*
 * Drives the form that upgrades a guest to an e-mail account. QML writes the three fields, and
 * create() checks them with form_rules. It then links the credentials through the auth service and
 * upgrades the stored profile. busy stops overlapping submissions and is cleared at the end of
 * every run that set it, as long as the controller still exists. Results reach the view through
 * showSnack and the finished signal.
 */
#include "features/account/guest_upgrade_controller.h"

#include "core/cloud/account.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "features/account/account_ui.h"
#include "features/account/form_rules.h"

using namespace Qt::StringLiterals;

namespace tavix::account {

GuestUpgradeController::GuestUpgradeController(QObject *parent)
    : QObject(parent)
    , m_container(state::viewContainer()) {}

GuestUpgradeController::GuestUpgradeController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container) {}

void GuestUpgradeController::setShowPassword(bool on) {
    if (m_showPassword != on) {
        m_showPassword = on;
        Q_EMIT changed();
    }
}

// Always emits fieldsChanged; the error texts are not recomputed until validate runs.
void GuestUpgradeController::setFields(QString name, QString email, QString password) {
    m_name = std::move(name);
    m_email = std::move(email);
    m_password = std::move(password);
    Q_EMIT fieldsChanged();
}

void GuestUpgradeController::setBusy(bool busy) {
    if (m_busy != busy) {
        m_busy = busy;
        Q_EMIT changed();
    }
}

// Recomputes all three errors together, so a field fixed since the last press loses its message;
// an empty string means the field passed.
bool GuestUpgradeController::validate() {
    m_nameError = form_rules::name(m_name);
    m_emailError = form_rules::upgradeEmail(m_email);
    m_passwordError = form_rules::upgradePassword(m_password);
    Q_EMIT changed();
    return m_nameError.isEmpty() && m_emailError.isEmpty() && m_passwordError.isEmpty();
}

void GuestUpgradeController::create() {
    spawn(createAndWait(), u"guest upgrade"_s);
}

QCoro::Task<> GuestUpgradeController::createAndWait() {
    // The busy check keeps a second press from starting a parallel link; validation runs only when
    // the controller is not busy and has a container.
    if (m_busy || !m_container || !validate()) {
        co_return;
    }
    setBusy(true);
    // Guards for the awaits below, because the controller or the container may be destroyed while
    // the network calls are pending.
    QPointer<GuestUpgradeController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    // Copied before the first await, so edits made during the request do not change what is sent;
    // the password is sent untrimmed.
    const QString name = m_name.trimmed();
    const QString email = m_email.trimmed();
    const QString password = m_password;
    // Services are taken from the container up front, so they stay usable even if the container
    // goes away mid-run.
    std::shared_ptr<cloud::AuthService> auth = container->read(cloud::authServiceProvider);
    std::shared_ptr<cloud::AccountRepository> repository = container->read(cloud::accountRepositoryProvider);
    try {
        co_await auth->linkWithEmail(email, password, name);
        std::optional<QString> uid;
        // The uid is read after linking; when it is unavailable the profile upgrade is skipped,
        // but the run still reports success.
        if (container && container->read(cloud::authUidProvider).hasData()) {
            uid = *container->read(cloud::authUidProvider).value();
        }
        if (uid) {
            // Uses the address the auth service now reports, or an empty string when it reports
            // none.
            const QString linked = auth->currentEmail().value_or(QString());
            co_await repository->upgradeGuest(*uid, linked, name);
        }
        if (self && container) {
            // Invalidating the profile stream makes its readers reload the upgraded profile.
            container->invalidate(cloud::myProfileStreamProvider);
            Q_EMIT finished();
            showSnack(auth->needsEmailVerification() ? u"تم إنشاء حسابك — أكّد بريدك من الرسالة المرسلة"_s
                                                     : u"تم إنشاء حسابك"_s);
        }
    } catch (...) {
        // Nothing is undone: a linked e-mail whose profile upgrade failed is upgraded later by
        // the root gate.
        if (self) {
            // The snack shows the friendly form of whichever step failed, whether the link or the
            // profile upgrade.
            showSnack(cloud::friendlyError(std::current_exception()), true);
        }
    }
    if (self) {
        // Skipped when the controller is gone, since setBusy would touch a destroyed object.
        setBusy(false);
    }
}

} // namespace tavix::account
