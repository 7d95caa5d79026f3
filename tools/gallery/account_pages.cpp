/*
 * Builds the gallery's account pages. Each entry gives a name, a frame URL, properties for that
 * frame, a number, a scene setup and, for some, a step run on the view once it exists. Setups
 * override the auth service with GalleryAuth and seed signed-out or guest state; view steps find a
 * screen controller by its C++ class name in the object and item trees, set properties on it and
 * invoke a slot, so the page shows a state reached by interaction, such as a submitted
 * registration or a failed password creation. Four onboarding pages are appended at the end.
 */
#include "core/cloud/account.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/state/provider_container.h"
#include "core/state/view_container.h"
#include "gallery_pages.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <memory>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

// The authentication service of the account pages: an e-mail account (or a Facebook one
// without a password) whose every operation succeeds, except a password creation that asks
// for a recent sign-in.
class GalleryAuth final : public cloud::AuthService {
public:
    // Public so a page can change them; the create-password page changes provider.
    std::optional<QString> email = u"sara.ahmad@example.com"_s;
    QString provider = u"password"_s;

    // Calls the listener at once with uid "u1" and returns an empty handle, so there is nothing to
    // unsubscribe.
    std::shared_ptr<void> listenAuthState(AuthStateListener listener) override {
        listener(u"u1"_s);
        return {};
    }
    bool needsEmailVerification() const override { return false; }
    bool needsPasswordSetup() const override { return false; }
    bool needsRecentLogin() const override { return false; }
    bool isAnonymous() const override { return false; }
    QString providerId() const override { return provider; }
    std::optional<QString> currentEmail() const override { return email; }
    std::optional<QString> currentDisplayName() const override { return u"سارة"_s; }
    QCoro::Task<QString> signIn(QString, QString) override { co_return u"u1"_s; }
    QCoro::Task<QString> registerUser(QString, QString, QString) override { co_return u"u1"_s; }
    QCoro::Task<QString> signInAnonymously() override { co_return u"g1"_s; }
    QCoro::Task<> sendPasswordReset(QString) override { co_return; }
    QCoro::Task<> linkWithEmail(QString, QString, QString) override { co_return; }
    // Always throws, carrying the "requires-recent-login" code; the unreachable co_return makes
    // this a coroutine, so the exception is held by the task and raised where it is awaited, not
    // at the call.
    QCoro::Task<> createPassword(QString, QString) override {
        throw cloud::AccountException(u"لأمان حسابك: أعد تسجيل الدخول ثم كرر العملية"_s,
                                      u"requires-recent-login"_s);
        co_return;
    }
    QCoro::Task<> sendEmailVerification() override { co_return; }
    QCoro::Task<bool> reloadAndCheckVerified() override { co_return false; }
    QCoro::Task<bool> reauthenticate(std::optional<QString>) override { co_return true; }
    QCoro::Task<> deleteCurrentUser() override { co_return; }
    QCoro::Task<> signOut() override { co_return; }
};

// Frame QML used by every page except the guest previews.
QUrl frame() {
    return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s);
}
QVariantMap screen(const char *url) {
    // The screen's URL plus an empty snack string.
    return {{u"screen"_s, QUrl(QString::fromLatin1(url))}, {u"snack"_s, QString()}};
}

// A scene with the given authentication service and signed-in state.
state::ProviderContainer &accountScene(std::shared_ptr<GalleryAuth> auth, bool signedIn = true,
                                       bool guest = false) {
    state::ProviderContainer &c = openScene();
    // The auth service is moved into the container as its base type; signed-out is shown by
    // setting the uid stream to data with no uid.
    c.overrideWithValue(cloud::authServiceProvider, std::shared_ptr<cloud::AuthService>(std::move(auth)));
    if (!signedIn) {
        c.setState(cloud::authUidProvider, cloud::UidStream::data(std::nullopt));
    }
    if (guest) {
        // A guest is shown through a profile stream whose profile has guest set.
        cloud::AccountProfile profile;
        profile.guest = true;
        c.setState(cloud::myProfileStreamProvider, cloud::ProfileStream::data(profile));
    }
    return c;
}

// The first object of the page whose class has that name (the screens' controllers).
QObject *controller(QObject *from, const char *className) {
    // Depth first: the object itself, then its QObject children, then for items their visual
    // children; null when nothing matches.
    if (qstrcmp(from->metaObject()->className(), className) == 0) {
        return from;
    }
    for (QObject *child : from->children()) {
        if (QObject *found = controller(child, className)) {
            return found;
        }
    }
    if (auto *item = qobject_cast<QQuickItem *>(from)) {
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = controller(child, className)) {
                return found;
            }
        }
    }
    return nullptr;
}

void call(QQuickItem *root, const char *className, const char *method) {
    // Does nothing when no object of that class is found.
    if (QObject *target = controller(root, className)) {
        QMetaObject::invokeMethod(target, method);
    }
}

void set(QQuickItem *root, const char *className, const QVariantMap &values) {
    if (QObject *target = controller(root, className)) {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Keys are converted to Latin-1 property names; a name the object does not declare is
            // added as a dynamic property by setProperty.
            target->setProperty(it.key().toLatin1().constData(), it.value());
        }
    }
}

// Names count from 1, so index 0 gives "onboarding-1"; the view step sets the controller's index
// so each page shows its own step.
Page onboardingPage(int index) {
    return {u"onboarding-"_s + QString::number(index + 1),
            frame(),
            screen("qrc:/Tavix/Onboarding/OnboardingScreen.qml"),
            800,
            [] { openScene(); },
            [index](QQuickItem *view) {
                set(view, "tavix::onboarding::OnboardingController", {{u"index"_s, index}});
            }};
}

} // namespace

std::vector<Page> accountPages() {
    // Shared by the two sign-in pages.
    const char *auth = "qrc:/Tavix/Account/AuthScreen.qml";
    const char *authController = "tavix::account::AuthScreenController";
    std::vector<Page> pages = {
        {u"sign-in"_s, frame(), screen(auth), 900,
         [] { accountScene(std::make_shared<GalleryAuth>(), false); }},
        {u"sign-in-register"_s, frame(), screen(auth), 1000,
         [] { accountScene(std::make_shared<GalleryAuth>(), false); },
         [authController](QQuickItem *view) {
             set(view, authController,
                 {{u"registerMode"_s, true},
                  {u"name"_s, u"سارة أحمد"_s},
                  {u"phone"_s, u"0912 345"_s},
                  {u"email"_s, u"sara.ahmad@example.com"_s},
                  {u"password"_s, u"secret-1"_s}});
             // Fields are set first so submit runs with the registration data.
             call(view, authController, "submit");
         }},
        {u"verify-email-cooldown"_s, frame(), screen("qrc:/Tavix/Account/VerifyEmailScreen.qml"), 900,
         [] { accountScene(std::make_shared<GalleryAuth>()); },
         [](QQuickItem *view) { call(view, "tavix::account::VerifyEmailController", "resend"); }},
        {u"create-password-relogin"_s, frame(), screen("qrc:/Tavix/Account/CreatePasswordScreen.qml"), 1000,
         [] {
             // With the provider id changed, the account is not a password account; save then
             // reaches the throwing createPassword.
             auto facebook = std::make_shared<GalleryAuth>();
             facebook->provider = u"facebook.com"_s;
             accountScene(facebook);
         },
         [](QQuickItem *view) {
             const char *name = "tavix::account::CreatePasswordController";
             set(view, name, {{u"password"_s, u"secret-1"_s}, {u"confirmation"_s, u"secret-1"_s}});
             call(view, name, "save");
         }},
        {u"cloud-setup-error"_s, frame(), screen("qrc:/Tavix/Account/CloudSetupScreen.qml"), 1100,
         [] {
             openScene(false);
             // The bootstrap is reset, given an initializer that throws, and init is run to the
             // end here, so the screen opens after the failing setup.
             cloud::CloudBootstrap::resetForTests();
             cloud::CloudBootstrap::setInitializer([]() -> QCoro::Task<void> {
                 throw cloud::AccountException(
                     u"Firebase: the project id is empty; set TAVIX_CLOUD_PROJECT_ID when building"_s);
                 co_return;
             });
             QCoro::waitFor(cloud::CloudBootstrap::init());
         }},
        {u"guest-banner"_s,
         QUrl(u"qrc:/Tavix/Gallery/GuestShellPreview.qml"_s),
         {},
         720,
         [] { accountScene(std::make_shared<GalleryAuth>(), true, true); }},
        {u"guest-upgrade-sheet"_s,
         QUrl(u"qrc:/Tavix/Gallery/GuestShellPreview.qml"_s),
         {},
         900,
         [] { accountScene(std::make_shared<GalleryAuth>(), true, true); },
         [](QQuickItem *) { cloud::blockGuest(*state::viewContainer()); }},
    };
    // Four onboarding pages, indexes 0 to 3.
    for (int i = 0; i < 4; ++i) {
        pages.push_back(onboardingPage(i));
    }
    return pages;
}

} // namespace tavix::gallery
