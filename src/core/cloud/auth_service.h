#pragma once

// The application's authentication service over an identity back end (the cloud project's, or
// the local accounts), written once for both. It keeps nothing about the user itself: every
// read asks the back end's current user. Service failures become AccountException with the
// service's code kept; it also hands the document store the signed-in user's ID token.

#include "core/cloud/account.h"
#include "core/cloud/id_token_source.h"
#include "core/cloud/identity_backend.h"
#include "core/utils/app_clock.h"

#include <map>
#include <memory>

namespace tavix::cloud {

// The Facebook login client: used only to prove again the identity of an account made with
// Facebook.
class FacebookLoginClient {
public:
    enum class Status { success, cancelled, failed, operationInProgress };
    struct Result {
        Status status = Status::failed;
        std::optional<QString> accessToken;
        std::optional<QString> message;
    };
    virtual ~FacebookLoginClient() = default;
    // The interactive login with the e-mail and public-profile permissions.
    virtual QCoro::Task<Result> login() = 0;
    virtual QCoro::Task<> logOut() = 0;

    static QString statusName(Status status);
};

// The Google sign-in client; only its sign-out is used.
class GoogleSignInClient {
public:
    virtual ~GoogleSignInClient() = default;
    virtual QCoro::Task<> signOut() = 0;
};

// On this desktop there is no Facebook login: a login fails saying so, a log-out fails too.
std::shared_ptr<FacebookLoginClient> unavailableFacebookLogin();
// Nor a Google session: signing out of it does nothing.
std::shared_ptr<GoogleSignInClient> noGoogleSignIn();

class FirebaseAuthService final : public AuthService, public IdTokenSource {
public:
    // Starts bringing back the last run's session; listeners of the auth state hear the first
    // state once that has finished.
    static std::shared_ptr<FirebaseAuthService> create(std::shared_ptr<IdentityBackend> identity,
                                                       std::shared_ptr<AppClock> clock,
                                                       std::shared_ptr<FacebookLoginClient> facebook = unavailableFacebookLogin(),
                                                       std::shared_ptr<GoogleSignInClient> google = noGoogleSignIn());
    ~FirebaseAuthService() override;

    std::shared_ptr<void> listenAuthState(AuthStateListener listener) override;
    // Whether the last run's session has been looked for.
    bool restored() const { return m_restored; }

    bool needsEmailVerification() const override;
    bool needsPasswordSetup() const override;
    bool needsRecentLogin() const override;
    bool isAnonymous() const override;
    QString providerId() const override;
    std::optional<QString> currentEmail() const override;
    std::optional<QString> currentDisplayName() const override;

    QCoro::Task<QString> signIn(QString email, QString password) override;
    QCoro::Task<QString> registerUser(QString email, QString password, QString displayName) override;
    QCoro::Task<QString> signInAnonymously() override;
    QCoro::Task<> sendPasswordReset(QString email) override;
    QCoro::Task<> linkWithEmail(QString email, QString password, QString displayName) override;
    QCoro::Task<> createPassword(QString password, QString email) override;
    QCoro::Task<> sendEmailVerification() override;
    QCoro::Task<bool> reloadAndCheckVerified() override;
    QCoro::Task<bool> reauthenticate(std::optional<QString> password) override;
    QCoro::Task<> deleteCurrentUser() override;
    QCoro::Task<> signOut() override;

    QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) override;

    const std::shared_ptr<IdentityBackend> &identity() const { return m_identity; }

private:
    struct Listeners {
        std::map<quint64, AuthStateListener> byId;
        quint64 nextId = 1;
    };

    FirebaseAuthService(std::shared_ptr<IdentityBackend> identity, std::shared_ptr<AppClock> clock,
                        std::shared_ptr<FacebookLoginClient> facebook, std::shared_ptr<GoogleSignInClient> google);
    static QCoro::Task<> restore(std::weak_ptr<FirebaseAuthService> service, std::shared_ptr<IdentityBackend> identity);
    void userChanged();
    const std::optional<IdentityUser> &user() const { return m_identity->currentUser(); }
    QCoro::Task<std::optional<IdentityCredential>> facebookCredential();
    QCoro::Task<> signOutProviders();
    // The end of every link: the verification e-mail when asked (best effort), then a new ID
    // token that carries the new sign-in.
    QCoro::Task<> finishLink(bool sendVerification);

    std::shared_ptr<IdentityBackend> m_identity;
    std::shared_ptr<AppClock> m_clock;
    std::shared_ptr<FacebookLoginClient> m_facebook;
    std::shared_ptr<GoogleSignInClient> m_google;
    std::shared_ptr<Listeners> m_listeners = std::make_shared<Listeners>();
    bool m_restored = false;
    // The user id the listeners heard last; none before the first state.
    std::optional<std::optional<QString>> m_announcedUid;
};

} // namespace tavix::cloud
