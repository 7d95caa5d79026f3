// The authentication service's rules for the accounts the local back end cannot make (Google
// and Facebook sign-ins), over a scripted identity back end.

#include "core/cloud/auth_service.h"
#include "support/account_failure.h"
#include "support/test_clock.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cloud;
using namespace Qt::StringLiterals;

namespace {

class ScriptedIdentity final : public IdentityBackend {
public:
    std::optional<IdentityUser> user;
    std::optional<CloudServiceException> failNext;
    std::optional<CloudServiceException> failVerification;
    QStringList calls;

    QCoro::Task<> restoreSession() override { co_return; }
    const std::optional<IdentityUser> &currentUser() const override { return user; }
    QCoro::Task<IdentityUser> signInWithPassword(QString, QString) override {
        step(u"signIn"_s);
        co_return *user;
    }
    QCoro::Task<IdentityUser> createUserWithPassword(QString email, QString) override {
        step(u"create"_s);
        user = IdentityUser{u"new"_s, email, {}, false, false, {}, {{u"password"_s, email}}};
        co_return *user;
    }
    QCoro::Task<IdentityUser> signInAnonymously() override {
        step(u"anonymous"_s);
        co_return *user;
    }
    QCoro::Task<> linkPassword(QString email, QString) override {
        step(u"link"_s);
        user->providers.push_back({u"password"_s, email});
        co_return;
    }
    QCoro::Task<> updateDisplayName(QString) override {
        step(u"name"_s);
        co_return;
    }
    QCoro::Task<> sendEmailVerification() override {
        calls << u"verify"_s;
        if (failVerification) {
            throw *failVerification;
        }
        co_return;
    }
    QCoro::Task<> sendPasswordReset(QString) override {
        step(u"reset"_s);
        co_return;
    }
    QCoro::Task<> reload() override {
        step(u"reload"_s);
        co_return;
    }
    QCoro::Task<> reauthenticate(IdentityCredential credential) override {
        step(u"reauthenticate:"_s + credential.providerId);
        co_return;
    }
    QCoro::Task<> deleteUser() override {
        step(u"delete"_s);
        co_return;
    }
    QCoro::Task<> signOut() override {
        step(u"signOut"_s);
        user.reset();
        co_return;
    }
    QCoro::Task<std::optional<QString>> idToken(bool force) override {
        step(force ? u"token!"_s : u"token"_s);
        co_return u"token"_s;
    }

private:
    void step(const QString &name) {
        calls << name;
        if (failNext) {
            const CloudServiceException failure = *failNext;
            failNext.reset();
            throw failure;
        }
    }
};

class FacebookScript final : public FacebookLoginClient {
public:
    Result result;
    QCoro::Task<Result> login() override { co_return result; }
    QCoro::Task<> logOut() override { co_return; }
};

IdentityUser socialUser(QList<LinkedProvider> providers, bool verified = false) {
    return IdentityUser{u"u1"_s, u"Owner@Example.com"_s, u"Owner"_s, false, verified, {}, std::move(providers)};
}

class AuthRules : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedIdentity> identity = std::make_shared<ScriptedIdentity>();
    std::shared_ptr<FacebookScript> facebook = std::make_shared<FacebookScript>();
    std::shared_ptr<test::TestClock> clock = std::make_shared<test::TestClock>();
    std::shared_ptr<FirebaseAuthService> service = FirebaseAuthService::create(identity, clock, facebook);
};

} // namespace

TEST_F(AuthRules, ProviderIdAndTheGatesQuestionsFollowTheLinkedSignIns) {
    EXPECT_EQ(service->providerId(), QString());
    EXPECT_TRUE(service->needsRecentLogin());
    identity->user = socialUser({{u"google.com"_s, u"owner@example.com"_s}, {u"password"_s, u"owner@example.com"_s}});
    EXPECT_EQ(service->providerId(), u"password"_s);
    // Google vouches for the same address in another spelling.
    identity->user->email = u" OWNER@example.com "_s;
    EXPECT_FALSE(service->needsEmailVerification());
    identity->user->providers = {{u"google.com"_s, u"other@example.com"_s}, {u"password"_s, std::nullopt}};
    EXPECT_TRUE(service->needsEmailVerification());
    EXPECT_FALSE(service->needsPasswordSetup());
    identity->user->providers = {{u"facebook.com"_s, std::nullopt}};
    EXPECT_EQ(service->providerId(), u"facebook.com"_s);
    EXPECT_FALSE(service->needsEmailVerification());
    EXPECT_TRUE(service->needsPasswordSetup());
    identity->user->providers = {{u"github.com"_s, std::nullopt}};
    EXPECT_EQ(service->providerId(), u"github.com"_s);
    EXPECT_FALSE(service->needsPasswordSetup());
    // Recent-login: from the last sign-in, strictly more than 240 s.
    identity->user->lastSignInAt = clock->now().addSecs(-240);
    EXPECT_FALSE(service->needsRecentLogin());
    identity->user->lastSignInAt = clock->now().addMSecs(-240'001);
    EXPECT_TRUE(service->needsRecentLogin());
}

TEST_F(AuthRules, ReauthenticationBySignInKind) {
    identity->user = socialUser({{u"google.com"_s, u"owner@example.com"_s}});
    EXPECT_EQ(test::accountFailure(service->reauthenticate(std::nullopt)).message(),
              u"الدخول بحساب Google غير مدعوم على هذا الجهاز — استخدم البريد وكلمة المرور"_s);

    identity->user = socialUser({{u"facebook.com"_s, std::nullopt}});
    facebook->result = {FacebookLoginClient::Status::cancelled, std::nullopt, std::nullopt};
    EXPECT_FALSE(test::waitFor(service->reauthenticate(std::nullopt)));
    facebook->result = {FacebookLoginClient::Status::operationInProgress, std::nullopt, std::nullopt};
    EXPECT_EQ(test::accountFailure(service->reauthenticate(std::nullopt)).message(), u"تعذر الدخول عبر Facebook: operationInProgress"_s);
    facebook->result = {FacebookLoginClient::Status::success, u"fb-token"_s, std::nullopt};
    EXPECT_TRUE(test::waitFor(service->reauthenticate(std::nullopt)));
    EXPECT_EQ(identity->calls.last(), u"reauthenticate:facebook.com"_s);

    // The desktop has no Facebook login: its own words come after the Part's prefix.
    auto desktop = FirebaseAuthService::create(identity, clock);
    EXPECT_EQ(test::accountFailure(desktop->reauthenticate(std::nullopt)).message(), u"تعذر الدخول عبر Facebook: غير متاح على هذا الجهاز"_s);
    // Signing out ignores the social clients that are not there.
    test::waitFor(desktop->signOut());
    EXPECT_FALSE(identity->user.has_value());
}

TEST_F(AuthRules, CreatePasswordOnASocialAccount) {
    identity->user = socialUser({{u"google.com"_s, u"owner@example.com"_s}});
    test::waitFor(service->createPassword(u"secret-1"_s, u"  "_s));
    // Google already vouches for the account's own e-mail: no verification is sent.
    EXPECT_EQ(identity->calls, (QStringList{u"link"_s, u"reload"_s, u"token!"_s}));
    const AccountException again = test::accountFailure(service->createPassword(u"secret-1"_s, {}));
    EXPECT_EQ(again.message(), u"لحسابك كلمة مرور مسبقاً — أعد فتح التطبيق"_s);
    EXPECT_EQ(again.code(), u"provider-already-linked"_s);

    identity->calls.clear();
    identity->user = socialUser({{u"facebook.com"_s, std::nullopt}});
    identity->failVerification = CloudServiceException(u"too-many-requests"_s);
    test::waitFor(service->createPassword(u"secret-1"_s, u"new@example.com"_s));
    EXPECT_EQ(identity->calls, (QStringList{u"link"_s, u"reload"_s, u"verify"_s, u"token!"_s}));

    identity->user = socialUser({{u"facebook.com"_s, std::nullopt}});
    identity->failNext = CloudServiceException(u"email-already-in-use"_s);
    const AccountException taken = test::accountFailure(service->createPassword(u"secret-1"_s, u"x@example.com"_s));
    EXPECT_EQ(taken.message(), u"هذا البريد مستخدم في حساب آخر — اكتب بريداً غير مستخدم"_s);
    EXPECT_EQ(taken.code(), u"email-already-in-use"_s);
    identity->failNext = CloudServiceException(u"requires-recent-login"_s);
    EXPECT_EQ(test::accountFailure(service->createPassword(u"secret-1"_s, u"x@example.com"_s)).code(), u"requires-recent-login"_s);
}

TEST_F(AuthRules, BestEffortStepsAndTranslatedRefusals) {
    identity->failVerification = CloudServiceException(u"internal-error"_s);
    EXPECT_EQ(test::waitFor(service->registerUser(u" a@example.com "_s, u"secret-1"_s, u"A"_s)), u"new"_s);
    EXPECT_EQ(identity->calls, (QStringList{u"create"_s, u"name"_s, u"verify"_s}));

    for (const QString &code : {u"operation-not-allowed"_s, u"auth/admin-restricted-operation"_s}) {
        identity->failNext = CloudServiceException(code);
        const AccountException guest = test::accountFailure(service->signInAnonymously());
        EXPECT_EQ(guest.message(), u"دخول الضيف غير مفعّل — فعّل Anonymous في Firebase Authentication"_s);
        EXPECT_EQ(guest.code(), QString());
    }
    identity->failNext = CloudServiceException(u"internal-error"_s, u"TOO_MANY_ATTEMPTS_TRY_LATER"_s);
    const AccountException busy = test::accountFailure(service->signIn(u"a@example.com"_s, u"x"_s));
    EXPECT_EQ(busy.message(), u"محاولات كثيرة — انتظر قليلاً ثم أعد المحاولة"_s);
    EXPECT_EQ(busy.code(), u"internal-error"_s);

    // A reload's own failure reaches the caller untranslated.
    identity->failNext = CloudServiceException(u"network-request-failed"_s);
    EXPECT_THROW(test::waitFor(service->reloadAndCheckVerified()), CloudServiceException);
}
