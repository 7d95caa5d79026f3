#pragma once

// What the core needs of the cloud account until the account layer is built: the signed-in
// user's profile as far as the guest rule reads it, the account failure type, the general
// error text, and the prompt that offers a guest to create an account.

#include "core/cloud/account_profile.h"
#include "core/cloud/account_repository.h"
#include "core/cloud/app_config.h"
#include "core/cloud/cloud_errors.h"
#include "core/state/provider_container.h"
#include "core/utils/app_exception.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tavix::cloud {

// The signed-in user's cloud profile as its stream stands: loading, failed, or a value that is
// absent when signed out or when the profile document does not exist. It polls the profile of
// the signed-in user id (a new poll when that changes) and takes each new value; discarding it
// reads the profile again, keeping the value it held meanwhile.
using ProfileStream = state::AsyncValue<std::optional<AccountProfile>>;
ProfileStream buildMyProfileStream(state::Ref &ref);
inline const state::StateProvider<ProfileStream> myProfileStreamProvider{QStringLiteral("myProfileStream"),
                                                                         buildMyProfileStream};

// The profile alone; absent while signed out, while it loads, when it failed or when the profile
// document does not exist.
std::optional<AccountProfile> buildMyProfile(state::Ref &ref);
inline const state::StateProvider<std::optional<AccountProfile>> myProfileProvider{
    QStringLiteral("myProfile"), buildMyProfile};

// Whether the signed-in account is a guest: its profile is marked so, or, before the profile has
// been read, the signed-in user is anonymous.
bool buildIsGuest(state::Ref &ref);
inline const state::Provider<bool> isGuestProvider{QStringLiteral("isGuest"), buildIsGuest};

// What opens the prompt to create an account (the guest listener around the home shell puts
// its own here while it is shown); nothing by default.
inline const state::StateProvider<std::function<void()>> guestUpgradePromptProvider{
    QStringLiteral("guestUpgradePrompt"), [](state::Ref &) { return std::function<void()>([] {}); }};

// True when the signed-in account is a guest, after opening the prompt to create an account;
// false otherwise, with no effect.
bool blockGuest(state::ProviderContainer &container);

// A failure of the cloud account layer; its message is shown to the user unchanged.
class AccountException : public AppException {
public:
    explicit AccountException(QString message, QString code = {})
        : AppException(std::move(message))
        , m_code(std::move(code)) {}
    const QString &code() const { return m_code; }

private:
    QString m_code;
};

// ---- what the root gates read of the account layer ------------------------------------------

// The signed-in user id as the authentication service reports it: loading until the service
// knows, failed when the service cannot be had, or a value that is absent when signed out. It
// follows the service's auth state; discarding it subscribes again.
using UidStream = state::AsyncValue<std::optional<QString>>;
UidStream buildAuthUid(state::Ref &ref);

// True while the account screen deletes the account.
inline const state::StateProvider<bool> accountDeletionInProgressProvider{
    QStringLiteral("accountDeletionInProgress"), [](state::Ref &) { return false; }};

// The authentication service: who is signed in, how, and every sign-in operation. Reads are
// synchronous and read the current user each time; the rest wait for the service. Failures of
// the service come as AccountException with the service's code kept.
class AuthService {
public:
    virtual ~AuthService() = default;

    // The signed-in user id, none while signed out; `listener` is called at once with the
    // current state and then once per change of the signed-in user, until the returned handle
    // is released.
    using AuthStateListener = std::function<void(std::optional<QString> uid)>;
    virtual std::shared_ptr<void> listenAuthState(AuthStateListener listener) = 0;

    virtual bool needsEmailVerification() const = 0;
    virtual bool needsPasswordSetup() const = 0;
    virtual bool needsRecentLogin() const = 0;
    virtual bool isAnonymous() const = 0;
    // "password", "google.com", "facebook.com", "anonymous" for a guest, empty when signed out.
    virtual QString providerId() const = 0;
    virtual std::optional<QString> currentEmail() const = 0;
    virtual std::optional<QString> currentDisplayName() const = 0;

    // Each answers the signed-in user id.
    virtual QCoro::Task<QString> signIn(QString email, QString password) = 0;
    virtual QCoro::Task<QString> registerUser(QString email, QString password, QString displayName) = 0;
    virtual QCoro::Task<QString> signInAnonymously() = 0;

    virtual QCoro::Task<> sendPasswordReset(QString email) = 0;
    virtual QCoro::Task<> linkWithEmail(QString email, QString password, QString displayName) = 0;
    virtual QCoro::Task<> createPassword(QString password, QString email) = 0;
    virtual QCoro::Task<> sendEmailVerification() = 0;
    virtual QCoro::Task<bool> reloadAndCheckVerified() = 0;
    virtual QCoro::Task<bool> reauthenticate(std::optional<QString> password) = 0;
    virtual QCoro::Task<> deleteCurrentUser() = 0;
    // Signs out of the social sign-in sessions (their errors ignored), then of the service.
    virtual QCoro::Task<> signOut() = 0;
};

// The one authentication service, over the sign-in client of the started cloud client. While
// the cloud is not ready it refuses to be built (AccountException).
std::shared_ptr<AuthService> buildAuthService(state::Ref &ref);
inline const state::Provider<std::shared_ptr<AuthService>> authServiceProvider{QStringLiteral("authService"),
                                                                               buildAuthService};

inline const state::StateProvider<UidStream> authUidProvider{QStringLiteral("authUid"), buildAuthUid};

// What the gateways to the cloud say while the cloud services were not started.
QString cloudNotReadyText();

// Over the embedded store on this machine; the cloud set-up installs the one over the cloud's
// store (makeAccountRepository with AccountStoreKind::cloud).
std::shared_ptr<AccountRepository> buildAccountRepository(state::Ref &ref);
inline const state::Provider<std::shared_ptr<AccountRepository>> accountRepositoryProvider{
    QStringLiteral("accountRepository"), buildAccountRepository};

// The build number of the running program; absent when it is not a whole number of 1 or more.
std::optional<int> parseBuildNumber(const QString &text);
QCoro::Task<std::optional<int>> buildAppBuildNumber(state::Ref &ref);
inline const state::AsyncProvider<std::optional<int>> appBuildNumberProvider{QStringLiteral("appBuildNumber"),
                                                                             buildAppBuildNumber};

// What the user typed at registration, kept until the profile document has been created.
inline const state::StateProvider<std::optional<QString>> pendingDisplayNameProvider{
    QStringLiteral("pendingDisplayName"), [](state::Ref &) { return std::optional<QString>(); }};
inline const state::StateProvider<std::optional<QString>> pendingPhoneProvider{
    QStringLiteral("pendingPhone"), [](state::Ref &) { return std::optional<QString>(); }};
// Raised after every successful interactive sign-in: the session guard then makes this device
// the account's active device.
inline const state::StateProvider<bool> pendingSessionClaimProvider{QStringLiteral("pendingSessionClaim"),
                                                                    [](state::Ref &) { return false; }};

} // namespace tavix::cloud
