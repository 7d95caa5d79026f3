/*
 * Drives CreatePasswordController against the fake cloud: the form asks for an e-mail only when
 * the signed-in account has none, checks the password length and its confirmation, and then calls
 * createPassword. A failure coded requires-recent-login raises needsRelogin; relogin then
 * reauthenticates and retries the save with the stored password, and any other failure lowers the
 * flag.
 */
#include "account_fixture.h"
#include "features/account/create_password_controller.h"

#include <QSignalSpy>

using namespace tavix;
using namespace tavix::account;
using namespace Qt::StringLiterals;

namespace {

using CreatePassword = test::AccountTest;

TEST_F(CreatePassword, TheFormChecksTheEMailOnlyWhenTheAccountHasNone) {
    CreatePasswordController without(*container);
    EXPECT_FALSE(without.hasEmail());
    // A blank e-mail and a confirmation that differs set both errors together, and nothing is
    // sent.
    without.setFields(u" "_s, u"secret1"_s, u"secret2"_s);
    test::waitFor(without.saveAndWait());
    EXPECT_EQ(without.emailError(), u"بريد إلكتروني غير صالح"_s);
    EXPECT_EQ(without.confirmationError(), u"كلمتا المرور غير متطابقتين"_s);
    EXPECT_TRUE(cloud->calls.isEmpty());

    without.setFields(u" sara@example.com "_s, u"secret1"_s, u"secret1"_s);
    QSignalSpy created(&without, &CreatePasswordController::passwordCreated);
    test::waitFor(without.saveAndWait());
    // The e-mail is trimmed and sent after the password; success emits passwordCreated once and
    // shows a plain, unprefixed snack.
    EXPECT_EQ(cloud->calls, QStringList{u"createPassword(secret1,sara@example.com)"_s});
    EXPECT_EQ(created.size(), 1);
    EXPECT_EQ(shown(), u"أُنشئت كلمة المرور — يمكنك الآن الدخول من أي جهاز"_s);

    cloud->calls.clear();
    // The fake's e-mail is set before the second controller is built, and hasEmail is true for it.
    cloud->auth->email = u"g@example.com"_s;
    CreatePasswordController with(*container);
    EXPECT_TRUE(with.hasEmail());
    // With an e-mail on the account, the e-mail check is skipped and only the five-character
    // password fails, six being the minimum.
    with.setFields({}, u"12345"_s, u"12345"_s);
    test::waitFor(with.saveAndWait());
    EXPECT_EQ(with.emailError(), QString());
    EXPECT_EQ(with.passwordError(), u"كلمة المرور 6 أحرف على الأقل"_s);
    with.setFields(u"typed@elsewhere.com"_s, u"123456"_s, u"123456"_s);
    test::waitFor(with.saveAndWait());
    // The hidden field is not sent: the service falls back to the account's e-mail.
    EXPECT_EQ(cloud->calls, QStringList{u"createPassword(123456,)"_s});
}

TEST_F(CreatePassword, ARecentSignInIsAskedForThenTheSaveIsRetried) {
    cloud->auth->email = u"f@example.com"_s;
    // The provider id facebook.com picks the Facebook wording of reloginText; google.com picks
    // Google's in the next test.
    cloud->auth->provider = u"facebook.com"_s;
    cloud->auth->failures[u"createPassword"_s] =
        accountError("لأمان حسابك: أعد تسجيل الدخول ثم كرر العملية", "requires-recent-login");
    CreatePasswordController creation(*container);
    QSignalSpy created(&creation, &CreatePasswordController::passwordCreated);
    EXPECT_EQ(creation.reloginText(), u"أعد الدخول بحساب Facebook ثم تابع"_s);
    creation.setFields({}, u"secret1"_s, u"secret1"_s);
    test::waitFor(creation.saveAndWait());
    EXPECT_TRUE(creation.needsRelogin());
    EXPECT_EQ(shown(), u"error: لأمان حسابك: أعد تسجيل الدخول ثم كرر العملية"_s);

    // A cancelled login keeps the button.
    cloud->auth->reauthenticated = false;
    test::waitFor(creation.reloginAndWait());
    EXPECT_EQ(shown(), u"error: أُلغي تسجيل الدخول — أعد المحاولة"_s);
    EXPECT_TRUE(creation.needsRelogin());

    cloud->auth->reauthenticated = true;
    cloud->auth->failures.erase(u"createPassword"_s);
    cloud->calls.clear();
    // A successful relogin reruns the save with the password typed earlier; no e-mail is sent
    // because the account already has one.
    test::waitFor(creation.reloginAndWait());
    EXPECT_EQ(cloud->calls, (QStringList{u"reauthenticate()"_s, u"createPassword(secret1,)"_s}));
    EXPECT_FALSE(creation.needsRelogin());
    EXPECT_EQ(created.size(), 1);
    EXPECT_FALSE(creation.busy());
}

// A failing reauthentication keeps the relogin button, but a later save that fails without the
// requires-recent-login code hides it again.
TEST_F(CreatePassword, AnyOtherFailureHidesTheReloginButtonAgain) {
    cloud->auth->email = u"g@example.com"_s;
    cloud->auth->provider = u"google.com"_s;
    CreatePasswordController creation(*container);
    EXPECT_EQ(creation.reloginText(), u"أعد الدخول بحساب Google ثم تابع"_s);
    creation.setFields({}, u"secret1"_s, u"secret1"_s);
    cloud->auth->failures[u"createPassword"_s] = accountError("أعد الدخول", "requires-recent-login");
    test::waitFor(creation.saveAndWait());
    ASSERT_TRUE(creation.needsRelogin());

    const char *google = "الدخول بحساب Google غير مدعوم على هذا الجهاز — استخدم البريد وكلمة المرور";
    cloud->auth->failures[u"reauthenticate"_s] = accountError(google, "google-unsupported");
    test::waitFor(creation.reloginAndWait());
    EXPECT_EQ(shown(), u"error: "_s + QString::fromUtf8(google));
    EXPECT_TRUE(creation.needsRelogin());
    EXPECT_FALSE(creation.busy());

    // A bare runtime_error carries no account error code, so it counts as a failure other than
    // requires-recent-login.
    cloud->auth->failures[u"createPassword"_s] = std::make_exception_ptr(std::runtime_error("network down"));
    test::waitFor(creation.saveAndWait());
    EXPECT_FALSE(creation.needsRelogin());
}

} // namespace
