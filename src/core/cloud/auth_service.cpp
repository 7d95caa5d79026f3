/*
 * Implements the authentication service over an IdentityBackend. Each query reads the back end's
 * current user, and each account operation forwards to the back end, turning CloudServiceException
 * into AccountException with the code kept. create hooks the back end's user listener through a
 * weak pointer and spawns the session restore. userChanged stays silent until that restore
 * finishes, then tells listeners only when the user id differs from the last one announced.
 * Registrations live in a shared Listeners block, so a handle from listenAuthState can unregister
 * without the service.
 */
#include "core/cloud/auth_service.h"

#include "core/utils/tasks.h"

using namespace Qt::StringLiterals;

namespace tavix::cloud {

namespace {

const QString passwordProvider = u"password"_s;
const QString googleProvider = u"google.com"_s;
const QString facebookProvider = u"facebook.com"_s;

const QString signInFirst = u"سجّل الدخول أولاً"_s;

// The service's code without a leading "auth/".
QString plainCode(const CloudServiceException &e) {
    // "auth/" is five characters long, so "auth/email-already-in-use" and "email-already-in-use"
    // compare the same.
    return e.code().startsWith(u"auth/"_s) ? e.code().mid(5) : e.code();
}

// A service failure as the account layer reports it: the friendly text, the code kept.
AccountException wrapped(const CloudServiceException &e) {
    return AccountException(friendlyError(std::make_exception_ptr(e)), e.code());
}

// A refused link of an e-mail and password: the e-mail belongs to another account, or the
// account has a password already; anything else as every service failure.
AccountException linkFailure(const CloudServiceException &e, const QString &emailInUse, const QString &linkedAlready) {
    const QString code = plainCode(e);
    // The AccountException keeps the service's code as it came, prefix included.
    if (code == u"credential-already-in-use"_s || code == u"email-already-in-use"_s) {
        return AccountException(emailInUse, e.code());
    }
    if (code == u"provider-already-linked"_s) {
        return AccountException(linkedAlready, e.code());
    }
    return wrapped(e);
}

class UnavailableFacebookLogin final : public FacebookLoginClient {
public:
    QCoro::Task<Result> login() override {
        // Returning a failed result instead of throwing makes facebookCredential raise an
        // AccountException that carries this message as its reason.
        co_return Result{Status::failed, std::nullopt, u"غير متاح على هذا الجهاز"_s};
    }
    QCoro::Task<> logOut() override {
        // The co_return makes the body a coroutine, so the throw reaches whoever awaits the task.
        // signOutProviders swallows it.
        throw SignInPluginException(u"unavailable"_s, u"Facebook login is not available on this platform"_s);
        co_return;
    }
};

class NoGoogleSignIn final : public GoogleSignInClient {
public:
    QCoro::Task<> signOut() override { co_return; }
};

} // namespace

// Failed falls through to the final return, as does any value outside the four cases.
QString FacebookLoginClient::statusName(Status status) {
    switch (status) {
    case Status::success:
        return u"success"_s;
    case Status::cancelled:
        return u"cancelled"_s;
    case Status::operationInProgress:
        return u"operationInProgress"_s;
    case Status::failed:
        break;
    }
    return u"failed"_s;
}

std::shared_ptr<FacebookLoginClient> unavailableFacebookLogin() { return std::make_shared<UnavailableFacebookLogin>(); }
std::shared_ptr<GoogleSignInClient> noGoogleSignIn() { return std::make_shared<NoGoogleSignIn>(); }

FirebaseAuthService::FirebaseAuthService(std::shared_ptr<IdentityBackend> identity, std::shared_ptr<AppClock> clock,
                                         std::shared_ptr<FacebookLoginClient> facebook,
                                         std::shared_ptr<GoogleSignInClient> google)
    : m_identity(std::move(identity))
    , m_clock(std::move(clock))
    , m_facebook(std::move(facebook))
    , m_google(std::move(google)) {}

// The callback's weak pointer would no longer lock anyway; this drops the closure from the back
// end.
FirebaseAuthService::~FirebaseAuthService() { m_identity->setUserListener({}); }

std::shared_ptr<FirebaseAuthService> FirebaseAuthService::create(std::shared_ptr<IdentityBackend> identity,
                                                                 std::shared_ptr<AppClock> clock,
                                                                 std::shared_ptr<FacebookLoginClient> facebook,
                                                                 std::shared_ptr<GoogleSignInClient> google) {
    // The constructor is private, so make_shared cannot reach it. `identity` is copied, not moved,
    // because it is used again below.
    std::shared_ptr<FirebaseAuthService> service(
        new FirebaseAuthService(identity, std::move(clock), std::move(facebook), std::move(google)));
    // The back end's callback and the restore task hold only this weak pointer, so neither keeps
    // the service alive; once it is gone they do nothing.
    std::weak_ptr<FirebaseAuthService> weak = service;
    identity->setUserListener([weak] {
        if (std::shared_ptr<FirebaseAuthService> alive = weak.lock()) {
            alive->userChanged();
        }
    });
    // restore gets its own reference to the back end, so the session read can finish even if the
    // service is released first.
    spawn(restore(weak, identity), u"restoring the signed-in session"_s);
    return service;
}

QCoro::Task<> FirebaseAuthService::restore(std::weak_ptr<FirebaseAuthService> service,
                                           std::shared_ptr<IdentityBackend> identity) {
    // The failure is held so that m_restored is set and the first state is announced before the
    // error is rethrown to the spawned task.
    std::exception_ptr failure;
    try {
        co_await identity->restoreSession();
    } catch (...) {
        // A session that cannot be read back leaves the user signed out.
        failure = std::current_exception();
    }
    if (std::shared_ptr<FirebaseAuthService> alive = service.lock()) {
        alive->m_restored = true;
        alive->userChanged();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void FirebaseAuthService::userChanged() {
    // Changes before the restore are dropped; restore calls this itself once the flag is set.
    if (!m_restored) {
        return;
    }
    const std::optional<QString> uid = user() ? std::optional<QString>(user()->uid) : std::nullopt;
    // The outer optional is empty before any announcement, and the inner one is empty when signed
    // out, so a signed-out start is announced once. After "a" is announced, a second "a" is
    // skipped, but a sign-out is announced.
    if (m_announcedUid && *m_announcedUid == uid) {
        return;
    }
    m_announcedUid = uid;
    // A copy: a listener may add or remove listeners.
    const std::map<quint64, AuthStateListener> listeners = m_listeners->byId;
    // The loop runs over the copy, and the count check skips a listener removed earlier in the
    // same round. Listeners added during the round are not called here, because listenAuthState
    // has already told them.
    for (const auto &[id, listener] : listeners) {
        if (m_listeners->byId.count(id)) {
            listener(uid);
        }
    }
}

std::shared_ptr<void> FirebaseAuthService::listenAuthState(AuthStateListener listener) {
    // Ids start at 1 and are never reused, so a stale handle cannot erase a later registration.
    const quint64 id = m_listeners->nextId++;
    m_listeners->byId[id] = listener;
    // A late listener hears the current state at once. Before the restore completes, it waits for
    // userChanged.
    if (m_announcedUid) {
        listener(*m_announcedUid);
    }
    std::weak_ptr<Listeners> listeners = m_listeners;
    // The handle holds no object, only a deleter: dropping its last copy unregisters. It points
    // weakly to the block, so a handle that outlives the service does nothing.
    return std::shared_ptr<void>(nullptr, [listeners, id](void *) {
        if (std::shared_ptr<Listeners> alive = listeners.lock()) {
            alive->byId.erase(id);
        }
    });
}

bool FirebaseAuthService::needsEmailVerification() const {
    // Only a non-anonymous, unverified account with a password needs verification, and not when
    // googleVerifiesEmail vouches for its address and providers.
    if (!user() || user()->anonymous || user()->emailVerified) {
        return false;
    }
    if (!user()->hasProvider(passwordProvider)) {
        return false;
    }
    return !googleVerifiesEmail(user()->email, user()->providers);
}

bool FirebaseAuthService::needsPasswordSetup() const {
    if (!user() || user()->anonymous || user()->hasProvider(passwordProvider)) {
        return false;
    }
    // Only accounts signed in through Google or Facebook and lacking a password qualify.
    return user()->hasProvider(googleProvider) || user()->hasProvider(facebookProvider);
}

bool FirebaseAuthService::needsRecentLogin() const {
    // No user or no sign-in time counts as not recent.
    if (!user() || !user()->lastSignInAt) {
        return true;
    }
    // The threshold is 240000 ms. A sign-in five minutes ago is 300000 ms old, so it needs a new
    // login.
    return user()->lastSignInAt->msecsTo(m_clock->now()) > 240 * 1000;
}

bool FirebaseAuthService::isAnonymous() const { return user() && user()->anonymous; }

QString FirebaseAuthService::providerId() const {
    if (!user()) {
        return {};
    }
    if (user()->anonymous) {
        return u"anonymous"_s;
    }
    // Password wins over Google, and Google over Facebook. Otherwise the first provider's id is
    // used, or an empty string when there are none.
    for (const QString &preferred : {passwordProvider, googleProvider, facebookProvider}) {
        if (user()->hasProvider(preferred)) {
            return preferred;
        }
    }
    return user()->providers.empty() ? QString() : user()->providers.front().providerId;
}

std::optional<QString> FirebaseAuthService::currentEmail() const {
    return user() ? user()->email : std::nullopt;
}

std::optional<QString> FirebaseAuthService::currentDisplayName() const {
    return user() ? user()->displayName : std::nullopt;
}

QCoro::Task<QString> FirebaseAuthService::signIn(QString email, QString password) {
    try {
        // The e-mail is trimmed and the password is passed untouched, here and in the other e-mail
        // operations.
        const IdentityUser signedIn = co_await m_identity->signInWithPassword(email.trimmed(), password);
        co_return signedIn.uid;
    } catch (const CloudServiceException &e) {
        throw wrapped(e);
    }
}

QCoro::Task<QString> FirebaseAuthService::registerUser(QString email, QString password, QString displayName) {
    QString uid;
    try {
        const IdentityUser created = co_await m_identity->createUserWithPassword(email.trimmed(), password);
        uid = created.uid;
        if (!displayName.isEmpty()) {
            co_await m_identity->updateDisplayName(displayName);
        }
    } catch (const CloudServiceException &e) {
        throw wrapped(e);
    }
    try {
        // A failed send is ignored, so registration still returns the new uid.
        co_await m_identity->sendEmailVerification();
    } catch (...) {
        // The verification screen offers to send it again.
    }
    co_return uid;
}

QCoro::Task<> FirebaseAuthService::sendPasswordReset(QString email) {
    try {
        co_await m_identity->sendPasswordReset(email.trimmed());
    } catch (const CloudServiceException &e) {
        throw wrapped(e);
    }
}

QCoro::Task<QString> FirebaseAuthService::signInAnonymously() {
    try {
        const IdentityUser guest = co_await m_identity->signInAnonymously();
        co_return guest.uid;
    } catch (const CloudServiceException &e) {
        const QString code = plainCode(e);
        // These two codes are turned into a message of their own, without the service's code.
        if (code == u"operation-not-allowed"_s || code == u"admin-restricted-operation"_s) {
            throw AccountException(u"دخول الضيف غير مفعّل — فعّل Anonymous في Firebase Authentication"_s);
        }
        throw wrapped(e);
    }
}

QCoro::Task<> FirebaseAuthService::linkWithEmail(QString email, QString password, QString displayName) {
    const QString linkedAlready = u"حسابك مرتبط ببريد وكلمة مرور مسبقاً"_s;
    if (!user()) {
        throw AccountException(signInFirst);
    }
    // The service would replace an existing password without a word: refuse before asking it.
    if (user()->hasProvider(passwordProvider)) {
        throw AccountException(linkedAlready, u"provider-already-linked"_s);
    }
    try {
        co_await m_identity->linkPassword(email.trimmed(), password);
        if (!displayName.isEmpty()) {
            co_await m_identity->updateDisplayName(displayName);
        }
    } catch (const CloudServiceException &e) {
        throw linkFailure(e, u"هذا البريد مستخدم في حساب آخر — سجّل الخروج ثم ادخل به مباشرة"_s, linkedAlready);
    }
    // Linking an e-mail always sends verification.
    co_await finishLink(true);
}

QCoro::Task<> FirebaseAuthService::finishLink(bool sendVerification) {
    if (sendVerification) {
        try {
            co_await m_identity->sendEmailVerification();
        } catch (...) {
            // Best effort: the verification screen offers to send it again.
        }
    }
    try {
        // The forced refresh gives the document store a token that carries the new provider.
        co_await m_identity->idToken(true);
    } catch (const CloudServiceException &e) {
        throw wrapped(e);
    }
}

QCoro::Task<> FirebaseAuthService::createPassword(QString password, QString email) {
    const QString passwordAlready = u"لحسابك كلمة مرور مسبقاً — أعد فتح التطبيق"_s;
    if (!user()) {
        throw AccountException(signInFirst);
    }
    // The length is checked locally before the back end is asked; QString size counts UTF-16
    // units.
    if (password.size() < 6) {
        throw AccountException(u"كلمة المرور ضعيفة (6 أحرف على الأقل)"_s);
    }
    QString address = email.trimmed();
    if (address.isEmpty()) {
        // With no address given, the account's own e-mail is used, such as the one from its Google
        // sign-in.
        address = user()->email.value_or(QString()).trimmed();
    }
    if (address.isEmpty()) {
        throw AccountException(u"البريد الإلكتروني مطلوب"_s);
    }
    if (user()->hasProvider(passwordProvider)) {
        throw AccountException(passwordAlready, u"provider-already-linked"_s);
    }
    try {
        co_await m_identity->linkPassword(address, password);
        // Reloading inside the try lets user() show the linked password before the verification
        // decision below.
        co_await m_identity->reload();
    } catch (const CloudServiceException &e) {
        throw linkFailure(e, u"هذا البريد مستخدم في حساب آخر — اكتب بريداً غير مستخدم"_s, passwordAlready);
    }
    // Verification is sent only if the account is still unverified and googleVerifiesEmail does
    // not vouch for the address.
    co_await finishLink(user() && !user()->emailVerified && !googleVerifiesEmail(user()->email, user()->providers));
}

QCoro::Task<> FirebaseAuthService::sendEmailVerification() {
    if (!user()) {
        // With no user this does nothing, whereas the other operations throw.
        co_return;
    }
    try {
        co_await m_identity->sendEmailVerification();
    } catch (const CloudServiceException &e) {
        throw wrapped(e);
    }
}

QCoro::Task<bool> FirebaseAuthService::reloadAndCheckVerified() {
    if (!user()) {
        co_return false;
    }
    // Failures reach the caller as the service gave them.
    co_await m_identity->reload();
    // user() is read again because the reload may have replaced it.
    const bool verified = user() && user()->emailVerified;
    if (verified) {
        // So that the document store sees the verified state at once.
        co_await m_identity->idToken(true);
    }
    co_return verified;
}

QCoro::Task<std::optional<IdentityCredential>> FirebaseAuthService::facebookCredential() {
    const FacebookLoginClient::Result result = co_await m_facebook->login();
    // A cancelled login becomes nullopt, which reauthenticate reports as false.
    if (result.status == FacebookLoginClient::Status::cancelled) {
        co_return std::nullopt;
    }
    if (result.status == FacebookLoginClient::Status::success && result.accessToken) {
        co_return IdentityCredential::withFacebook(*result.accessToken);
    }
    // The reason is the client's message when it is non-empty, otherwise the status name, for
    // example "operationInProgress".
    const QString reason = result.message && !result.message->isEmpty()
                               ? *result.message
                               : FacebookLoginClient::statusName(result.status);
    throw AccountException(u"تعذر الدخول عبر Facebook: "_s + reason);
}

QCoro::Task<bool> FirebaseAuthService::reauthenticate(std::optional<QString> password) {
    if (!user()) {
        throw AccountException(signInFirst);
    }
    try {
        const QString provider = providerId();
        std::optional<IdentityCredential> credential;
        if (provider == passwordProvider) {
            credential = IdentityCredential::withPassword(user()->email.value_or(QString()), password.value_or(QString()));
        } else if (provider == googleProvider) {
            throw AccountException(u"الدخول بحساب Google غير مدعوم على هذا الجهاز — استخدم البريد وكلمة المرور"_s);
        } else if (provider == facebookProvider) {
            credential = co_await facebookCredential();
        }
        if (!credential) {
            // Without a credential, an anonymous user counts as proven, giving true. A cancelled
            // Facebook login or an unlisted provider gives false. A missing password still builds
            // a credential, using an empty string.
            co_return provider == u"anonymous"_s;
        }
        co_await m_identity->reauthenticate(*credential);
        co_return true;
    } catch (const CloudServiceException &e) {
        throw wrapped(e);
    } catch (const AccountException &) {
        throw;
    } catch (...) {
        throw AccountException(friendlyError(std::current_exception()));
    }
}

QCoro::Task<> FirebaseAuthService::deleteCurrentUser() {
    if (!user()) {
        throw AccountException(signInFirst);
    }
    try {
        co_await m_identity->deleteUser();
    } catch (const CloudServiceException &e) {
        throw wrapped(e);
    }
    // Providers are signed out only after the deletion succeeded.
    co_await signOutProviders();
}

// Each provider is signed out on its own and its failure is swallowed, so neither one blocks the
// other or the identity sign-out.
QCoro::Task<> FirebaseAuthService::signOutProviders() {
    try {
        co_await m_google->signOut();
    } catch (...) {
    }
    try {
        co_await m_facebook->logOut();
    } catch (...) {
    }
}

QCoro::Task<> FirebaseAuthService::signOut() {
    co_await signOutProviders();
    // The back end's sign-out comes last, and its failure reaches the caller unwrapped.
    co_await m_identity->signOut();
}

QCoro::Task<std::optional<QString>> FirebaseAuthService::idToken(bool forceRefresh) {
    // Failures pass through as the back end gives them, not wrapped.
    co_return co_await m_identity->idToken(forceRefresh);
}

} // namespace tavix::cloud
