/*
 * Decides which full-screen gate QML shows and carries out the actions of those screens. attach
 * subscribes to every provider that rootScreen reads, and each notification calls evaluate.
 * evaluate guards against re-entry and repeats evaluateOnce until no change arrives mid-decision.
 * evaluateOnce resets the per-user overrides when the user changes, asks rootScreen for the
 * screen, and then fills in the error, update or guest-upgrade details that screen needs. Profile
 * creation and the guest upgrade run as spawned coroutines, which report back by invalidating
 * providers or by calling evaluate.
 */
#include "app/gates/root_controller.h"

#include "core/cloud/account.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/db/app_database.h"
#include "core/state/view_container.h"
#include "core/utils/app_exception.h"
#include "core/utils/tasks.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace tavix::gates {

RootController::RootController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

RootController::RootController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

RootController::~RootController() = default;

void RootController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    // These are exactly the ten providers that rootScreen reads. One shared callback is enough
    // because evaluate reads all of them again.
    const state::ProviderBase *inputs[] = {
        &db::appDatabaseProvider,
        &cloud::firebaseReadyProvider,
        &cloud::authUidProvider,
        &cloud::accountDeletionInProgressProvider,
        &cloud::authServiceProvider,
        &emailVerifiedOverrideProvider,
        &passwordCreatedOverrideProvider,
        &cloud::myProfileStreamProvider,
        &cloud::appBuildNumberProvider,
        &cloud::appConfigProvider,
    };
    for (const state::ProviderBase *input : inputs) {
        m_subscriptions.push_back(container->listen(*input, [this] { evaluate(); }));
    }
    evaluate();
}

// An out-of-range value falls out of the switch and yields "unexpected", the same as the
// unexpected case.
QString RootController::problemKind() const {
    switch (m_problemKind) {
    case ProfileProblemKind::access:
        return u"access"_s;
    case ProfileProblemKind::connection:
        return u"connection"_s;
    case ProfileProblemKind::unexpected:
        break;
    }
    return u"unexpected"_s;
}

QString RootController::cloudInitError() {
    return cloud::CloudBootstrap::initErrorText();
}

void RootController::evaluate() {
    // A change made while deciding (the overrides reset for a new user) is decided again after.
    if (m_evaluating) {
        // A nested call, for instance one triggered by a setState inside evaluateOnce, only asks
        // for another pass. The outer loop runs that pass, so evaluateOnce never runs inside
        // itself.
        m_evaluateAgain = true;
        return;
    }
    m_evaluating = true;
    do {
        m_evaluateAgain = false;
        evaluateOnce();
    } while (m_evaluateAgain && m_container);
    m_evaluating = false;
}

void RootController::evaluateOnce() {
    state::ProviderContainer &container = *m_container;

    // A new user (or none) starts without the confirmations of the previous one.
    const cloud::UidStream &uid = container.read(cloud::authUidProvider);
    // m_lastUid is an optional of an optional: empty means no uid has been seen yet, so a first
    // signed-out value (inner nullopt) also counts as a change. Example: uid A followed by uid B
    // resets both overrides, while A followed by A leaves them alone.
    if (uid.hasData() && (!m_lastUid || *m_lastUid != *uid.value())) {
        m_lastUid = *uid.value();
        if (container.read(emailVerifiedOverrideProvider)) {
            container.setState(emailVerifiedOverrideProvider, false);
        }
        if (container.read(passwordCreatedOverrideProvider)) {
            container.setState(passwordCreatedOverrideProvider, false);
        }
        // If resetting an override has already asked for another pass, this pass stops here. The
        // loop in evaluate then decides again using the reset values.
        if (m_evaluateAgain) {
            return;
        }
    }

    const RootScreen previous = m_screen;
    m_screen = gates::rootScreen(container);
    // The texts are cleared on every pass so that a message from an earlier screen never appears
    // under a new one.
    m_errorText.clear();
    m_errorRaw.clear();
    m_updateText.clear();
    switch (m_screen) {
    case RootScreen::databaseFailed:
        describeFailure(container.read(db::appDatabaseProvider).error(), false);
        break;
    case RootScreen::identityFailed:
        describeFailure(container.read(cloud::authUidProvider).error(), true);
        break;
    case RootScreen::profileFailed:
        describeFailure(container.read(cloud::myProfileStreamProvider).error(), true);
        break;
    case RootScreen::profileBootstrap:
        // Creation is spawned only when the screen is entered. Later passes that stay on this
        // screen do not spawn it again, and bootstrapProfile also returns at once while a run is
        // in progress.
        if (previous != RootScreen::profileBootstrap) {
            m_bootstrapError = nullptr;
            spawn(bootstrapProfile(), u"profile bootstrap"_s);
        }
        // A failure stored by bootstrapProfile is shown again on each pass until retryProfile
        // clears it or the screen is entered anew.
        if (m_bootstrapError) {
            describeFailure(m_bootstrapError, true);
        }
        break;
    case RootScreen::updateRequired: {
        const auto &build = container.read(cloud::appBuildNumberProvider);
        const cloud::AppConfig &config = container.read(cloud::appConfigProvider);
        // rootScreen returns updateRequired only for a readable build number, so build.value() is
        // set here.
        m_updateText = updateRequiredText(build.value()->value_or(0), config.minAppVersion, downloadPageUrl(),
                                          config.supportPhone);
        break;
    }
    case RootScreen::ready:
        maybeUpgradeGuest();
        break;
    default:
        break;
    }
    // Leaving ready forgets the upgraded uid, so the guest upgrade can run again on the next
    // return to ready.
    if (m_screen != RootScreen::ready) {
        m_upgradedUid.reset();
    }
    Q_EMIT changed();
}

void RootController::describeFailure(std::exception_ptr error, bool friendly) {
    m_errorRaw = describeException(error);
    // friendly chooses the cloud wording for the shown text, while the database screen shows the
    // raw description. The problem kind is always derived from the raw text.
    m_errorText = friendly ? cloud::friendlyError(error) : m_errorRaw;
    m_problemKind = profileProblemKind(m_errorRaw);
}

void RootController::maybeUpgradeGuest() {
    state::ProviderContainer &container = *m_container;
    const std::optional<QString> uid = *container.read(cloud::authUidProvider).value();
    const std::optional<cloud::AccountProfile> &profile = *container.read(cloud::myProfileStreamProvider).value();
    const std::shared_ptr<cloud::AuthService> auth = container.read(cloud::authServiceProvider);
    // Runs only for a signed-in, non-anonymous user whose profile is still marked guest, and at
    // most once per uid during a stay on ready. The unchecked dereferences rely on rootScreen
    // returning ready only when the uid and profile have settled values.
    if (!uid || !profile || !profile->guest || auth->isAnonymous() || m_upgradedUid == uid) {
        return;
    }
    // Recorded before the spawn so that passes made while the upgrade runs do not start a second
    // one. A failure is only logged and is not retried until ready is left.
    m_upgradedUid = uid;
    std::shared_ptr<cloud::AccountRepository> repository = container.read(cloud::accountRepositoryProvider);
    spawn(
        [](std::shared_ptr<cloud::AccountRepository> repo, QString id, QString email,
           QString name) -> QCoro::Task<> {
            try {
                co_await repo->upgradeGuest(id, email, name);
            } catch (...) {
                const QByteArray text = describeException(std::current_exception()).toUtf8();
                std::fprintf(stderr, "guest auto-upgrade failed: %s\n", text.constData());
            }
        }(repository, *uid, auth->currentEmail().value_or(QString()), auth->currentDisplayName().value_or(QString())),
        u"guest auto-upgrade"_s);
}

QCoro::Task<> RootController::bootstrapProfile() {
    if (m_bootstrapRunning || !m_container) {
        co_return;
    }
    // The QPointers let the coroutine detect, after its await, that the controller or the
    // container has been destroyed.
    QPointer<RootController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    m_bootstrapRunning = true;
    std::exception_ptr failure;
    try {
        const std::optional<QString> uid = *container->read(cloud::authUidProvider).value();
        const std::shared_ptr<cloud::AuthService> auth = container->read(cloud::authServiceProvider);
        QString name = auth->currentDisplayName().value_or(QString());
        // The name falls back to the pending value when the auth account has none. The email and
        // phone default to empty strings.
        if (name.isEmpty()) {
            name = container->read(cloud::pendingDisplayNameProvider).value_or(QString());
        }
        const QString email = auth->currentEmail().value_or(QString());
        const QString phone = container->read(cloud::pendingPhoneProvider).value_or(QString());
        const bool guest = auth->isAnonymous();
        std::shared_ptr<cloud::AccountRepository> repository = container->read(cloud::accountRepositoryProvider);
        co_await repository->ensureProfile(uid.value_or(QString()), email, name, guest, phone);
        // The pending name and phone are cleared only after ensureProfile succeeds, and only while
        // the container still exists.
        if (container) {
            container->setState(cloud::pendingDisplayNameProvider, std::optional<QString>());
            container->setState(cloud::pendingPhoneProvider, std::optional<QString>());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // If the controller was destroyed during the await, no member is touched.
    if (!self) {
        co_return;
    }
    m_bootstrapRunning = false;
    if (failure) {
        m_bootstrapError = failure;
        // Storing the error and evaluating again shows it on the bootstrap screen, through the
        // m_bootstrapError branch of evaluateOnce.
        evaluate();
    } else if (m_container && m_screen == RootScreen::profileBootstrap) {
        // The gate moves on by itself once the new profile has been read.
        m_container->invalidate(cloud::myProfileStreamProvider);
    }
}

void RootController::retryDatabase() {
    if (m_container) {
        m_container->invalidate(db::appDatabaseProvider);
    }
}

void RootController::retryIdentity() {
    if (m_container) {
        m_container->invalidate(cloud::authUidProvider);
    }
}

void RootController::retryProfile() {
    if (!m_container) {
        return;
    }
    // This is captured before invalidate, which may notify evaluate and change m_screen. The
    // second check confirms the screen is still profileBootstrap afterwards.
    const bool creationFailed = m_screen == RootScreen::profileBootstrap && m_bootstrapError;
    m_container->invalidate(cloud::myProfileStreamProvider);
    if (creationFailed && m_screen == RootScreen::profileBootstrap) {
        m_bootstrapError = nullptr;
        // evaluate runs first so that bootstrapFailed reads false at once. The explicit spawn is
        // needed because the screen did not change, and evaluateOnce spawns creation only on
        // entry.
        evaluate();
        spawn(bootstrapProfile(), u"profile bootstrap"_s);
    }
}

void RootController::signOut() {
    if (!m_container) {
        return;
    }
    std::shared_ptr<cloud::AuthService> auth = m_container->read(cloud::authServiceProvider);
    // The service is passed in by shared_ptr, so the coroutine does not depend on this controller
    // staying alive.
    spawn([](std::shared_ptr<cloud::AuthService> service) -> QCoro::Task<> { co_await service->signOut(); }(auth),
          u"sign out"_s);
}

void RootController::emailVerified() {
    if (m_container) {
        // While the override is true, rootScreen skips the email check. evaluateOnce resets it
        // when the uid changes.
        m_container->setState(emailVerifiedOverrideProvider, true);
    }
}

void RootController::passwordCreated() {
    if (m_container) {
        m_container->setState(passwordCreatedOverrideProvider, true);
    }
}

void RootController::openDownloadPage() { QDesktopServices::openUrl(QUrl(downloadPageUrl())); }

} // namespace tavix::gates
