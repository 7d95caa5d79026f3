/*
 * Drives AuthScreenController against the account fixture's fake cloud, whose auth records each
 * call as text in `calls` and can be told to fail or hold an operation by name. The tests cover
 * the order of steps on submit: check the fields, write the pending name, phone and session claim
 * providers, then call the auth service and take those values back if it fails. They also check
 * that a busy controller ignores further input and that guest entry follows the app configuration.
 */
#include "account_fixture.h"
#include "features/account/auth_screen_controller.h"

using namespace tavix;
using namespace tavix::account;
using namespace Qt::StringLiterals;

namespace {

class AuthScreen : public test::AccountTest {
protected:
    // These read the providers the controller sets before the auth call, so a test can see what
    // was handed on and whether it was withdrawn.
    std::optional<QString> pendingName() { return read(cloud::pendingDisplayNameProvider); }
    std::optional<QString> pendingPhone() { return read(cloud::pendingPhoneProvider); }
    bool claim() { return read(cloud::pendingSessionClaimProvider); }
};

TEST_F(AuthScreen, SignInSendsTheTrimmedEMailAndRaisesTheSessionClaim) {
    AuthScreenController auth(*container);
    // setFields takes name, phone, e-mail and password; in sign-in mode the name is ignored, the
    // e-mail is trimmed, and the password is sent with its spaces, as the recorded "pass1 " shows.
    auth.setFields(u"ignored"_s, {}, u"  op@example.com "_s, u" pass1 "_s);
    test::waitFor(auth.submitAndWait());
    EXPECT_EQ(cloud->calls, QStringList{u"signIn(op@example.com, pass1 )"_s});
    EXPECT_TRUE(claim());
    EXPECT_FALSE(pendingName());
    EXPECT_FALSE(auth.busy());
    EXPECT_EQ(auth.nameError(), QString()); // the name is not asked for in sign-in mode
}

TEST_F(AuthScreen, AnInvalidFieldSendsNothingAndShowsItsMessage) {
    AuthScreenController auth(*container);
    auth.setRegisterMode(true);
    // A one-letter name, a number containing a letter, the address a@b and a five-character
    // password each set their own error, and no call is made.
    auth.setFields(u" س "_s, u"0912-345-6x"_s, u"a@b"_s, u"12345"_s);
    test::waitFor(auth.submitAndWait());
    EXPECT_TRUE(cloud->calls.isEmpty());
    EXPECT_EQ(auth.nameError(), u"اكتب اسمك"_s);
    EXPECT_EQ(auth.phoneError(), u"أدخل رقم واتساب صحيح"_s);
    EXPECT_EQ(auth.emailError(), u"بريد إلكتروني غير صالح"_s);
    EXPECT_EQ(auth.passwordError(), u"كلمة المرور 6 أحرف على الأقل"_s);
    EXPECT_FALSE(pendingName());

    // Switching modes keeps what was typed; the next submit checks again.
    auth.setRegisterMode(false);
    auth.setRegisterMode(true);
    auth.setFields(u" سارة "_s, u" 0912-345-678 "_s, u"sara@example.com"_s, u"123456"_s);
    test::waitFor(auth.submitAndWait());
    EXPECT_EQ(auth.nameError(), QString());
    EXPECT_EQ(auth.phoneError(), QString());
    EXPECT_EQ(cloud->calls, QStringList{u"registerUser(sara@example.com,123456,سارة)"_s});
    // The number is handed on as typed (trimmed), separators included.
    EXPECT_EQ(pendingName(), u"سارة"_s);
    EXPECT_EQ(pendingPhone(), u"0912-345-678"_s);
    EXPECT_TRUE(claim());
}

TEST_F(AuthScreen, AFailedRegistrationWithdrawsThePendingValues) {
    // The fake's failure carries the code email-already-in-use, and its message reaches the snack
    // bar with the "error: " prefix.
    cloud->auth->failures[u"registerUser"_s] =
        accountError("البريد مسجّل مسبقاً — سجّل الدخول", "email-already-in-use");
    AuthScreenController auth(*container);
    auth.setRegisterMode(true);
    auth.setFields(u"سارة"_s, u"0912345678"_s, u"sara@example.com"_s, u"123456"_s);
    test::waitFor(auth.submitAndWait());
    // A failed registration withdraws the pending name, phone and claim, so nothing is left over
    // for a later session.
    EXPECT_FALSE(pendingName());
    EXPECT_FALSE(pendingPhone());
    EXPECT_FALSE(claim());
    EXPECT_EQ(shown(), u"error: البريد مسجّل مسبقاً — سجّل الدخول"_s);
    EXPECT_FALSE(auth.busy());
    EXPECT_EQ(auth.property("email").toString(), u"sara@example.com"_s); // the form stays as it was
}

TEST_F(AuthScreen, WhileBusyEverySubmitAndGuestEntryIsIgnored) {
    // Holding signIn keeps the first submit in flight, so busy stays true until release.
    cloud->auth->held << u"signIn"_s;
    AuthScreenController auth(*container);
    auth.setFields({}, {}, u"op@example.com"_s, u"123456"_s);
    auth.submit();
    ASSERT_TRUE(auth.busy());
    // The second submit and the guest entry are dropped while busy, so the call count stays at 1
    // before and after the release.
    auth.submit(); // enter in the password field
    auth.enterAsGuest();
    EXPECT_EQ(cloud->calls.size(), 1);
    cloud->auth->release();
    ASSERT_TRUE(test::waitUntil([&] { return !auth.busy(); }));
    EXPECT_EQ(cloud->calls.size(), 1);
}

TEST_F(AuthScreen, PasswordResetNeedsAnEMailFirst) {
    AuthScreenController auth(*container);
    // A blank address and one without an @ both give the same error snack before any call is made.
    for (const QString &email : {u"  "_s, u"op.example.com"_s}) {
        auth.setFields({}, {}, email, {});
        test::waitFor(auth.resetPasswordAndWait());
        EXPECT_EQ(shown(), u"error: اكتب بريدك الإلكتروني أولاً ثم اضغط \"نسيت كلمة المرور\""_s);
    }
    EXPECT_TRUE(cloud->calls.isEmpty());

    // A valid address is trimmed before sendPasswordReset, and the confirmation names that trimmed
    // address.
    auth.setFields({}, {}, u" op@example.com "_s, {});
    test::waitFor(auth.resetPasswordAndWait());
    EXPECT_EQ(cloud->calls, QStringList{u"sendPasswordReset(op@example.com)"_s});
    EXPECT_EQ(shown(), u"أرسلنا رابط إعادة التعيين إلى op@example.com"_s);

    cloud->auth->failures[u"sendPasswordReset"_s] = accountError("لا يوجد حساب بهذا البريد");
    test::waitFor(auth.resetPasswordAndWait());
    EXPECT_EQ(shown(), u"error: لا يوجد حساب بهذا البريد"_s);
}

TEST_F(AuthScreen, GuestEntryFollowsTheConfiguration) {
    AuthScreenController auth(*container);
    // guestAllowed is true until a loaded configuration says otherwise, and each new configuration
    // set on the provider is read at once.
    EXPECT_TRUE(auth.guestAllowed()); // before the configuration arrives its defaults apply
    cloud::AppConfig config;
    config.loaded = true;
    config.guestLoginEnabled = false;
    container->setState(cloud::appConfigProvider, config);
    EXPECT_FALSE(auth.guestAllowed());
    config.guestLoginEnabled = true;
    container->setState(cloud::appConfigProvider, config);
    EXPECT_TRUE(auth.guestAllowed());

    test::waitFor(auth.enterAsGuestAndWait());
    EXPECT_EQ(cloud->calls, QStringList{u"signInAnonymously()"_s});
    EXPECT_TRUE(claim());

    // The claim is cleared by hand so that the next check can only pass if the failed guest entry
    // leaves it false.
    container->setState(cloud::pendingSessionClaimProvider, false);
    cloud->auth->failures[u"signInAnonymously"_s] = accountError(
        "دخول الضيف غير مفعّل — فعّل Anonymous في Firebase Authentication", "operation-not-allowed");
    test::waitFor(auth.enterAsGuestAndWait());
    EXPECT_FALSE(claim());
    EXPECT_EQ(shown(), u"error: دخول الضيف غير مفعّل — فعّل Anonymous في Firebase Authentication"_s);
    EXPECT_FALSE(auth.busy());
}

} // namespace
