// The authentication service over the local accounts, on a real database file.

#include "core/cloud/auth_service.h"
#include "core/cloud/local_identity.h"
#include "core/db/database.h"
#include "core/security/secret_store.h"
#include "support/counting_identity.h"
#include "support/database_fixture.h"
#include "support/account_failure.h"
#include "support/auth_refusals.h"
#include "support/test_clock.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cloud;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class LocalAuth : public ::testing::Test {
protected:
    void SetUp() override {
        path = test::scratchDir() + u'/' +
               QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + u"-cloud.db"_s;
        start();
    }
    void TearDown() override {
        service.reset();
        identity.reset();
        if (database) {
            test::waitFor(database->close());
        }
    }

    // A new run of the program over the same file and secret store.
    void start() {
        service.reset();
        identity.reset();
        const QString file = path;
        identity = std::make_shared<test::CountingIdentity>(std::make_shared<LocalIdentity>(
            [file] { return db::Database::open(file); }, secrets, clock));
        service = FirebaseAuthService::create(identity, clock);
        ASSERT_TRUE(test::waitUntil([&] { return service->restored(); }));
        database = test::waitFor(db::Database::open(path));
    }

    QString registered(const QString &email, const QString &password = u"secret-1"_s) {
        return test::waitFor(service->registerUser(email, password, QString()));
    }

    QString path;
    std::shared_ptr<security::InMemorySecretStore> secrets = std::make_shared<security::InMemorySecretStore>();
    std::shared_ptr<test::TestClock> clock = std::make_shared<test::TestClock>();
    std::shared_ptr<test::CountingIdentity> identity;
    std::shared_ptr<FirebaseAuthService> service;
    std::shared_ptr<db::Database> database;
};

} // namespace

TEST_F(LocalAuth, RegisteredAccountsSignInAgainUnderTheirTrimmedLowerCaseEmail) {
    std::vector<std::optional<QString>> states;
    auto listening = service->listenAuthState([&](std::optional<QString> uid) { states.push_back(uid); });
    const QString uid = test::waitFor(service->registerUser(u"  Sara@Example.COM "_s, u"secret-1"_s, u"سارة"_s));
    EXPECT_EQ(service->currentEmail(), u"sara@example.com"_s);
    EXPECT_EQ(service->currentDisplayName(), u"سارة"_s);
    EXPECT_EQ(service->providerId(), u"password"_s);
    // No mail channel: the account is verified from the start.
    EXPECT_FALSE(service->needsEmailVerification());
    EXPECT_TRUE(test::waitFor(service->reloadAndCheckVerified()));
    test::waitFor(service->signOut());
    EXPECT_EQ(service->currentEmail(), std::nullopt);
    EXPECT_EQ(test::waitFor(service->signIn(u" sara@example.com"_s, u"secret-1"_s)), uid);
    EXPECT_EQ(states, (std::vector<std::optional<QString>>{std::nullopt, uid, std::nullopt, uid}));
}

// The name given at registration is released exactly as often as it is taken: one release too
// many frees text the sign-up form still holds, and the heap breaks later at some other place.
TEST_F(LocalAuth, ARegistrationReleasesTheNameItIsGivenOnce) {
    QString name = QString::fromUtf8("سالم العلي");
    const QString held = name;
    ASSERT_FALSE(held.isDetached());
    test::waitFor(service->registerUser(u"salem@example.com"_s, u"secret-1"_s, name));
    const bool stillShared = !held.isDetached();
    if (!stillShared) {
        new QString(held); // kept for good, so that the test fails instead of freeing the text twice
    }
    EXPECT_TRUE(stillShared) << "the registration released the name once too often";
    EXPECT_EQ(service->currentDisplayName(), held);
}

TEST_F(LocalAuth, RefusalsReadAsTheCloudsWithTheirCodes) {
    registered(u"taken@example.com"_s);
    test::waitFor(service->signOut());
    registered(u"stopped@example.com"_s);
    test::waitFor(service->signOut());
    test::waitFor(database->execute(u"UPDATE local_auth_accounts SET disabled = 1 WHERE email = ?"_s,
                                    u"stopped@example.com"_s));
    // An unknown e-mail reads as a wrong password, as the cloud's with its e-mail privacy on.
    test::expectSharedRefusals(*service, u"taken@example.com"_s, u"stopped@example.com"_s, u"new@example.com"_s,
                               u"invalid-credential"_s, u"invalid-credential"_s);
    // Without a mail channel a reset cannot be done, and says so.
    const AccountException reset = test::accountFailure(service->sendPasswordReset(u"taken@example.com"_s));
    EXPECT_TRUE(reset.message().contains(u"لا يمكن استعادة كلمة المرور"_s)) << reset.message().toStdString();
}

TEST_F(LocalAuth, AGuestLinkedToAnEmailKeepsItsUidAndASecondLinkIsRefusedUnasked) {
    const QString uid = test::waitFor(service->signInAnonymously());
    EXPECT_TRUE(service->isAnonymous());
    EXPECT_EQ(service->providerId(), u"anonymous"_s);
    EXPECT_FALSE(service->needsEmailVerification());
    EXPECT_FALSE(service->needsPasswordSetup());
    const int before = identity->calls;
    EXPECT_TRUE(test::waitFor(service->reauthenticate(std::nullopt))); // a guest needs no proof
    EXPECT_EQ(identity->calls, before);

    test::waitFor(service->linkWithEmail(u" Guest@Example.com"_s, u"secret-1"_s, u"ضيف"_s));
    EXPECT_FALSE(service->isAnonymous());
    EXPECT_EQ(identity->currentUser()->uid, uid);
    EXPECT_EQ(service->currentEmail(), u"guest@example.com"_s);
    EXPECT_EQ(service->currentDisplayName(), u"ضيف"_s);

    const int linked = identity->calls;
    const AccountException again = test::accountFailure(service->linkWithEmail(u"other@example.com"_s, u"secret-2"_s, {}));
    EXPECT_EQ(again.message(), u"حسابك مرتبط ببريد وكلمة مرور مسبقاً"_s);
    EXPECT_EQ(again.code(), u"provider-already-linked"_s);
    EXPECT_EQ(identity->calls, linked);

    // The linked guest signs in with its new password to the same account.
    test::waitFor(service->signOut());
    EXPECT_EQ(test::waitFor(service->signIn(u"guest@example.com"_s, u"secret-1"_s)), uid);

    // Another guest cannot take an e-mail that is in use.
    test::waitFor(service->signOut());
    test::waitFor(service->signInAnonymously());
    const AccountException taken = test::accountFailure(service->linkWithEmail(u"guest@example.com"_s, u"secret-1"_s, {}));
    EXPECT_EQ(taken.message(), u"هذا البريد مستخدم في حساب آخر — سجّل الخروج ثم ادخل به مباشرة"_s);
    EXPECT_EQ(taken.code(), u"email-already-in-use"_s);
}

TEST_F(LocalAuth, TheSessionSurvivesARestartUntilTheAccountIsDeleted) {
    const QString uid = registered(u"kept@example.com"_s);
    // The secret store holds the user id and the secret; the table only the secret's hash.
    const QJsonObject kept = QJsonDocument::fromJson(secrets->value(LocalIdentity::sessionKey())->toUtf8()).object();
    EXPECT_EQ(kept.value(u"uid"_s).toString(), uid);
    const QString secret = kept.value(u"secret"_s).toString();
    EXPECT_GE(secret.size(), 40);
    EXPECT_EQ(test::rowsOf(database, u"SELECT uid FROM local_auth_sessions"_s), QStringList{uid});
    EXPECT_TRUE(test::rowsOf(database, u"SELECT secret_hash FROM local_auth_sessions WHERE secret_hash = ?"_s,
                             {secret})
                    .isEmpty());

    start();
    std::optional<std::optional<QString>> heard;
    auto listening = service->listenAuthState([&](std::optional<QString> now) { heard = now; });
    EXPECT_EQ(heard, std::optional<std::optional<QString>>(uid));
    EXPECT_EQ(service->currentEmail(), u"kept@example.com"_s);

    // A session whose secret was changed is not taken back.
    secrets->set(LocalIdentity::sessionKey(), QString::fromUtf8(QJsonDocument(QJsonObject{
        {u"uid"_s, uid}, {u"secret"_s, secret + u"x"_s}}).toJson()));
    start();
    EXPECT_EQ(service->currentEmail(), std::nullopt);

    test::waitFor(service->signIn(u"kept@example.com"_s, u"secret-1"_s));
    test::waitFor(service->deleteCurrentUser());
    EXPECT_EQ(service->currentEmail(), std::nullopt);
    EXPECT_FALSE(secrets->value(LocalIdentity::sessionKey()).has_value());
    EXPECT_TRUE(test::rowsOf(database, u"SELECT uid FROM local_auth_accounts"_s).isEmpty());
    EXPECT_TRUE(test::rowsOf(database, u"SELECT uid FROM local_auth_sessions"_s).isEmpty());
    start();
    EXPECT_EQ(service->currentEmail(), std::nullopt);
}

TEST_F(LocalAuth, PasswordsAreKeptAsSaltedHashesWithTheirParameters) {
    registered(u"one@example.com"_s, u"same-password"_s);
    test::waitFor(service->signOut());
    registered(u"two@example.com"_s, u"same-password"_s);
    const QStringList rows = test::rowsOf(
        database, u"SELECT password_scheme, password_iterations, length(password_salt), hex(password_hash) "
                  "FROM local_auth_accounts ORDER BY email"_s);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(u"pbkdf2-hmac-sha256|600000|16|"_s)) << rows[0].toStdString();
    EXPECT_NE(rows[0].section(u'|', 3), rows[1].section(u'|', 3));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("same-password"));
}

TEST_F(LocalAuth, DeletingLongAfterTheSignInAsksForTheIdentityAgain) {
    registered(u"old@example.com"_s);
    clock->advance(240s);
    EXPECT_FALSE(service->needsRecentLogin());
    clock->advance(1ms);
    EXPECT_TRUE(service->needsRecentLogin());
    clock->advance(6min);
    const AccountException stale = test::accountFailure(service->deleteCurrentUser());
    EXPECT_EQ(stale.code(), u"requires-recent-login"_s);
    EXPECT_EQ(stale.message(), u"لأمان حسابك: أعد تسجيل الدخول ثم كرر العملية"_s);

    const AccountException wrong = test::accountFailure(service->reauthenticate(u"not-it"_s));
    EXPECT_EQ(wrong.message(), u"البريد أو كلمة المرور غير صحيحة"_s);
    EXPECT_TRUE(test::waitFor(service->reauthenticate(u"secret-1"_s)));
    EXPECT_FALSE(service->needsRecentLogin());
    test::waitFor(service->deleteCurrentUser());
    EXPECT_EQ(service->currentEmail(), std::nullopt);
}

TEST_F(LocalAuth, RefusalsOfTheLayerItselfAskNothingOfTheService) {
    const AccountException signedOut = test::accountFailure(service->linkWithEmail(u"a@example.com"_s, u"secret-1"_s, {}));
    EXPECT_EQ(signedOut.message(), u"سجّل الدخول أولاً"_s);
    EXPECT_EQ(signedOut.code(), QString());
    EXPECT_EQ(test::accountFailure(service->deleteCurrentUser()).message(), u"سجّل الدخول أولاً"_s);
    EXPECT_EQ(test::accountFailure(service->reauthenticate(std::nullopt)).message(), u"سجّل الدخول أولاً"_s);

    test::waitFor(service->signInAnonymously());
    const int before = identity->calls;
    EXPECT_EQ(test::accountFailure(service->createPassword(u"12345"_s, u"a@example.com"_s)).message(),
              u"كلمة المرور ضعيفة (6 أحرف على الأقل)"_s);
    EXPECT_EQ(test::accountFailure(service->createPassword(u"123456"_s, u"   "_s)).message(), u"البريد الإلكتروني مطلوب"_s);
    EXPECT_EQ(identity->calls, before);
}
