/*
 * Keeps one active device per account. Each change of the profile, and the first frame of the
 * view, starts a check that compares the profile's session device with this device's id and signs
 * out when they differ. After a fresh sign-in, which pendingSessionClaimProvider flags, the check
 * instead writes this device as the session owner. m_signingOut stays set while the sign-out runs,
 * so overlapping checks stop early.
 */
#include "features/account/session_guard_controller.h"

#include "core/cloud/account.h"
#include "core/cloud/device_id.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "features/account/first_frame.h"
#include "ui/kit/snack.h"

using namespace Qt::StringLiterals;

namespace tavix::account {

SessionGuardController::SessionGuardController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

SessionGuardController::SessionGuardController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

// Without a container nothing is subscribed to, and check returns at once.
void SessionGuardController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (container) {
        m_subscription = container->listen(cloud::myProfileProvider, [this] { check(); });
    }
}

void SessionGuardController::setView(QQuickItem *view) {
    if (m_view == view) {
        return;
    }
    m_view = view;
    // Each new view starts a check once it has rendered its first frame.
    afterFirstFrame(view, this, [this] { check(); });
    Q_EMIT viewChanged();
}

void SessionGuardController::check() {
    if (!m_container) {
        return;
    }
    spawn(run(this, m_container->read(cloud::myProfileProvider)), u"session check"_s);
}

// Runs detached. self is a QPointer, so the controller's survival is checked again after each
// await.
QCoro::Task<> SessionGuardController::run(QPointer<SessionGuardController> self,
                                          std::optional<cloud::AccountProfile> profile) {
    if (!self || self->m_signingOut || !profile || profile->guest) {
        co_return;
    }
    QPointer<state::ProviderContainer> container = self->m_container;
    QString deviceId;
    try {
        deviceId = co_await container->future(cloud::localDeviceIdProvider);
    } catch (...) {
        co_return;
    }
    // A check that overlapped this one may have started signing out meanwhile.
    if (!self || !container || self->m_signingOut || deviceId.isEmpty()) {
        co_return;
    }
    if (container->read(cloud::pendingSessionClaimProvider)) {
        // The flag is reset before awaiting, so only one check makes the claim and later checks go
        // on to the device comparison.
        container->setState(cloud::pendingSessionClaimProvider, false);
        try {
            std::shared_ptr<cloud::AccountRepository> repository = container->read(cloud::accountRepositoryProvider);
            co_await repository->claimSession(profile->uid, deviceId);
        } catch (...) {
            // Not retried: the next profile that names another device signs this one out.
        }
        co_return;
    }
    // An empty sessionDevice means no device has claimed the account yet, so nothing happens.
    if (profile->sessionDevice.isEmpty() || profile->sessionDevice == deviceId) {
        co_return;
    }
    self->m_signingOut = true;
    ui_kit::AppSnack::instance().show(signedOutNotice, ui_kit::SnackKind::Info, 5000);
    try {
        std::shared_ptr<cloud::AuthService> auth = container->read(cloud::authServiceProvider);
        co_await auth->signOut();
    } catch (...) {
    }
    // The flag is reset only if the controller survived the sign-out. Sign-out errors are ignored.
    if (self) {
        self->m_signingOut = false;
    }
}

} // namespace tavix::account
