/*
 * Drives the e-mail verification page's controller against the account fixture's scripted auth
 * service and the test clock. The controller polls silently every five seconds, checks when asked,
 * counts a sixty-second re-send cooldown down and drops its timers when it is destroyed. Each test
 * moves the clock by hand and spins the event loop so that awaited calls finish before it reads
 * the snack bar, the recorded calls and the verified signal.
 */
#include "account_fixture.h"
#include "features/account/verify_email_controller.h"

#include <QSignalSpy>

using namespace tavix;
using namespace tavix::account;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using VerifyEmail = test::AccountTest;

TEST_F(VerifyEmail, ASilentCheckEveryFiveSecondsLetsAVerifiedUserIn) {
    cloud->auth->email = u"sara@example.com"_s;
    VerifyEmailController verify(*container);
    QSignalSpy verified(&verify, &VerifyEmailController::verified);
    EXPECT_EQ(verify.email(), u"sara@example.com"_s);

    // 4999 ms is one millisecond short of the five-second poll period, so no call may have gone
    // out yet. The next 1 ms brings the clock to 5000 ms, and the first poll starts.
    clock->advance(4999ms);
    EXPECT_TRUE(cloud->calls.isEmpty());
    clock->advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return cloud->calls.size() == 1; }));
    // Lets the finished poll's continuation run, so any outcome it produced has reached the snack
    // bar before it is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), QString()); // a silent check that finds nothing says nothing
    EXPECT_TRUE(verify.pollActive());

    // The link was clicked: the next poll lets the user in without a tap, and polling stops.
    cloud->auth->verified = true;
    // Five more seconds bring the second poll, at 10 s, which now finds the account verified.
    clock->advance(5s);
    ASSERT_TRUE(test::waitUntil([&] { return verified.size() == 1; }));
    EXPECT_FALSE(verify.pollActive());
    // Twenty seconds would hold four more polls at the five-second period. The call count staying
    // at 2 shows the poll timer stopped after verification.
    clock->advance(20s);
    QCoreApplication::processEvents();
    EXPECT_EQ(cloud->calls.size(), 2);
    EXPECT_EQ(verified.size(), 1);
}

TEST_F(VerifyEmail, AManualCheckSaysWhenTheEMailIsNotConfirmedYetAndSkipsAPollMeanwhile) {
    VerifyEmailController verify(*container);
    QSignalSpy verified(&verify, &VerifyEmailController::verified);
    // Holding the reload call keeps the manual check in flight. The poll that falls due is then
    // seen to be skipped, not queued, because only one call is recorded.
    cloud->auth->held << u"reloadAndCheckVerified"_s;
    verify.check();
    EXPECT_TRUE(verify.checking());
    clock->advance(5s); // the poll falls due while the manual check runs
    QCoreApplication::processEvents();
    EXPECT_EQ(cloud->calls.size(), 1);
    cloud->auth->release();
    ASSERT_TRUE(test::waitUntil([&] { return !verify.checking(); }));
    EXPECT_EQ(shown(), u"error: لم يُؤكَّد البريد بعد — افتح رسالة التأكيد واضغط الرابط"_s);
    EXPECT_EQ(verified.size(), 0);

    // A failing check shows the failure's own text as an error instead of the not-confirmed
    // message.
    cloud->auth->failures[u"reloadAndCheckVerified"_s] = accountError("لا يوجد اتصال بالإنترنت");
    test::waitFor(verify.checkAndWait());
    EXPECT_EQ(shown(), u"error: لا يوجد اتصال بالإنترنت"_s);
    snack().hide();
    // The same failure on a silent check shows nothing and leaves polling running.
    test::waitFor(verify.checkAndWait(/*silent=*/true));
    EXPECT_EQ(shown(), QString());
    EXPECT_TRUE(verify.pollActive());
}

TEST_F(VerifyEmail, ResendCountsSixtySecondsDownOnTheClock) {
    VerifyEmailController verify(*container);
    EXPECT_EQ(verify.resendText(), u"إعادة إرسال الرسالة"_s);
    // A failed re-send shows the failure as an error and starts no cooldown.
    cloud->auth->failures[u"sendEmailVerification"_s] = accountError("طلبات كثيرة — انتظر قليلاً");
    test::waitFor(verify.resendAndWait());
    EXPECT_EQ(shown(), u"error: طلبات كثيرة — انتظر قليلاً"_s);
    EXPECT_EQ(verify.cooldown(), 0); // a failed re-send leaves the button available

    cloud->auth->failures.clear();
    test::waitFor(verify.resendAndWait());
    EXPECT_EQ(shown(), u"أُرسلت رسالة التأكيد من جديد — تحقق أيضاً من مجلد الرسائل غير المرغوبة"_s);
    // After a successful re-send, each clock second takes one off the cooldown and the label shows
    // the seconds left. At 0 the plain re-send label returns.
    EXPECT_EQ(verify.cooldown(), 60);
    EXPECT_EQ(verify.resendText(), u"إعادة الإرسال بعد 60 ث"_s);
    clock->advance(1s);
    EXPECT_EQ(verify.resendText(), u"إعادة الإرسال بعد 59 ث"_s);
    clock->advance(58s);
    EXPECT_EQ(verify.resendText(), u"إعادة الإرسال بعد 1 ث"_s);
    clock->advance(1s);
    EXPECT_EQ(verify.cooldown(), 0);
    EXPECT_EQ(verify.resendText(), u"إعادة إرسال الرسالة"_s);
    // Further time leaves the cooldown at 0 instead of taking it below zero.
    clock->advance(5s);
    EXPECT_EQ(verify.cooldown(), 0);
}

TEST_F(VerifyEmail, ACheckThatEndsAfterThePageWentChangesNothing) {
    auto verify = std::make_unique<VerifyEmailController>(*container);
    cloud->auth->held << u"reloadAndCheckVerified"_s;
    cloud->auth->verified = true;
    verify->check();
    // The controller is destroyed while its check is held. The later release must find no page to
    // update, so no snack appears.
    verify.reset();
    EXPECT_EQ(clock->activeTimerCount(), 0); // both timers went with the page
    cloud->auth->release();
    QCoreApplication::processEvents();
    // Two passes give the released call and its continuation the chance to run, so any update it
    // made would be visible.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), QString());
}

} // namespace
