// The e-mail verification page over the REST sign-in client and the real authentication
// emulator (started by scripts/auth-emulator.sh for the identity tests): the gate holds a new
// account at the page, and following the mailed link lets it through at the next poll.

#include "account_fixture.h"
#include "app/gates/root_state.h"
#include "core/cloud/auth_service.h"
#include "core/cloud/rest_identity.h"
#include "core/security/secret_store.h"
#include "features/account/auth_screen_controller.h"
#include "features/account/verify_email_controller.h"
#include "support/auth_emulator.h"

#include <QSignalSpy>

using namespace tavix;
using namespace tavix::account;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class VerifyEmailOnTheEmulator : public test::ContainerTest, protected test::SnackReader {
protected:
    void SetUp() override {
        emulator.locateOrSkip();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ContainerTest::SetUp();
        // The page's clock is the test's; the client's token times are real ones.
        clock->set(QDateTime::currentDateTimeUtc());
        identity = std::make_shared<cloud::RestIdentity>(
            cloud::RestIdentityEndpoints::emulator(emulator.origin, u"demo-key"_s),
            std::make_shared<security::InMemorySecretStore>(), clock);
        auth = cloud::FirebaseAuthService::create(identity, clock);
        ASSERT_TRUE(test::waitUntil([&] { return auth->restored(); }));
        container->overrideWithValue(cloud::firebaseReadyProvider, true);
        container->overrideWithValue(cloud::authServiceProvider, std::shared_ptr<cloud::AuthService>(auth));
        placeSnack(clock);
    }
    void TearDown() override {
        if (container) {
            removeSnack();
        }
        ContainerTest::TearDown();
    }
    gates::RootScreen screen() { return gates::rootScreen(*container); }

    test::AuthEmulator emulator;
    std::shared_ptr<cloud::RestIdentity> identity;
    std::shared_ptr<cloud::FirebaseAuthService> auth;
};

TEST_F(VerifyEmailOnTheEmulator, TheMailedLinkLetsTheNewAccountThroughWithinOnePoll) {
    const QString email = test::AuthEmulator::uniqueEmail();
    AuthScreenController form(*container);
    form.setRegisterMode(true);
    form.setProperty("name", u"سارة"_s);
    form.setProperty("phone", u"01012345678"_s);
    form.setProperty("email", email);
    form.setProperty("password", u"secret-12"_s);
    form.submit();
    ASSERT_TRUE(test::waitUntil([&] { return screen() == gates::RootScreen::verifyEmail; }))
        << shown().toStdString();

    VerifyEmailController page(*container);
    QSignalSpy verified(&page, &VerifyEmailController::verified);
    EXPECT_EQ(page.email(), email);

    // A tap before the link was followed.
    test::waitFor(page.checkAndWait());
    EXPECT_EQ(shown(), u"error: لم يُؤكَّد البريد بعد — افتح رسالة التأكيد واضغط الرابط"_s);

    // A second message, then the button counts down to usable again.
    snack().hide();
    test::waitFor(page.resendAndWait());
    EXPECT_EQ(shown(), u"أُرسلت رسالة التأكيد من جديد — تحقق أيضاً من مجلد الرسائل غير المرغوبة"_s);
    EXPECT_EQ(emulator.oobLinksFor(email, u"VERIFY_EMAIL"_s).size(), 2);
    EXPECT_EQ(page.resendText(), u"إعادة الإرسال بعد 60 ث"_s);
    for (int second = 59; second >= 1; --second) {
        clock->advance(1s);
        ASSERT_EQ(page.resendText(), u"إعادة الإرسال بعد %1 ث"_s.arg(second));
    }
    clock->advance(1s);
    EXPECT_EQ(page.cooldown(), 0);
    EXPECT_EQ(page.resendText(), u"إعادة إرسال الرسالة"_s);
    // The polls that fell due meanwhile found nothing and said nothing.
    ASSERT_TRUE(test::waitUntil([&] { return !page.checking(); }));
    EXPECT_EQ(verified.size(), 0);

    // The link is followed; the next silent check lets the user in without a tap.
    ASSERT_TRUE(emulator.follow(email, u"VERIFY_EMAIL"_s));
    snack().hide();
    clock->advance(5s);
    ASSERT_TRUE(test::waitUntil([&] { return verified.size() == 1; }));
    EXPECT_EQ(shown(), QString());
    EXPECT_FALSE(auth->needsEmailVerification());
    EXPECT_NE(screen(), gates::RootScreen::verifyEmail);
}

} // namespace
