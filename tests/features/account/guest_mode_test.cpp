/*
 * Tests the guest-mode controllers over the account fixture. GuestBlockController turns refusals
 * recorded through security::BlockedActions and cloud::blockGuest into showSheet signals: one
 * sheet at a time, and none for a short while after one closes. GuestUpgradeController validates
 * its fields before linking an email and upgrading the guest profile. The sheet's open state and
 * last close time are static, so every test resets them before and after it runs. The fake clock
 * measures the quiet period, and settle lets queued events reach the listener.
 */
#include "account_fixture.h"
#include "features/account/guest_block_controller.h"
#include "features/account/guest_upgrade_controller.h"

#include <QSignalSpy>

using namespace tavix;
using namespace tavix::account;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class GuestMode : public test::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        GuestBlockController::resetForTests();
    }
    void TearDown() override {
        GuestBlockController::resetForTests();
        AccountTest::TearDown();
    }
    // Three passes of the event loop deliver queued signals and posted work to the listener before
    // the expectations read the spy.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(GuestMode, OneSheetAtATimeAndNoneRightAfterOneClosed) {
    GuestBlockController listener(*container);
    QSignalSpy sheets(&listener, &GuestBlockController::showSheet);

    // One action that was refused in two places, within one frame.
    security::BlockedActions::add(u"توليد دفعة"_s);
    security::BlockedActions::add(u"حفظ الإعدادات"_s);
    // Two refusals within one frame produce a single sheet, and sheetOpen stays true until the
    // listener reports that it closed.
    settle();
    EXPECT_EQ(sheets.size(), 1);
    EXPECT_TRUE(GuestBlockController::sheetOpen());

    listener.sheetClosed();
    settle();
    EXPECT_FALSE(GuestBlockController::sheetOpen());
    // Closing stamps the fake clock's current time, and the quiet period is measured from that
    // stamp.
    EXPECT_EQ(GuestBlockController::lastClosedAt(), clock->now());

    // Timeline from the close: refusals at 500 ms and at 1.199 s open nothing, and one at 1.5 s
    // opens the second sheet. The quiet period therefore ends after 1.199 s and no later than 1.5
    // s.
    clock->advance(500ms);
    security::BlockedActions::add(u"توليد دفعة"_s);
    settle();
    EXPECT_EQ(sheets.size(), 1);

    clock->advance(699ms); // 1.199 s after closing
    security::BlockedActions::add(u"توليد دفعة"_s);
    settle();
    EXPECT_EQ(sheets.size(), 1);

    clock->advance(301ms); // 1.5 s
    security::BlockedActions::add(u"توليد دفعة"_s);
    settle();
    EXPECT_EQ(sheets.size(), 2);
}

TEST_F(GuestMode, BlockGuestOpensTheSheetOnlyForAGuest) {
    GuestBlockController listener(*container);
    QSignalSpy sheets(&listener, &GuestBlockController::showSheet);
    // For an operator, blockGuest returns false and no sheet is emitted.
    account->signInAsOperator();
    EXPECT_FALSE(cloud::blockGuest(*container));
    settle();
    EXPECT_EQ(sheets.size(), 0);

    account->signInAsGuest();
    EXPECT_TRUE(cloud::blockGuest(*container));
    settle();
    EXPECT_EQ(sheets.size(), 1);
    // prompts counts the fixture's default prompt. Zero shows that the listener's sheet was used
    // in its place.
    EXPECT_EQ(account->prompts, 0); // the listener's prompt replaced the default one
}

TEST_F(GuestMode, WithoutAListenerNothingShowsAndTheCallerHearsWhy) {
    // With no listener, open fails with StateError and shows nothing, yet a close time is still
    // recorded.
    EXPECT_THROW(test::waitFor(GuestBlockController::open(clock)), StateError);
    EXPECT_FALSE(GuestBlockController::sheetOpen());
    EXPECT_TRUE(GuestBlockController::lastClosedAt());

    // A listener that goes while its sheet shows closes it; its prompt goes with it.
    auto listener = std::make_unique<GuestBlockController>(*container);
    // Two seconds moves the clock past the quiet period that follows the close recorded above, so
    // this open is allowed.
    clock->advance(2s);
    bool done = false;
    // The coroutine suspends inside open while the sheet is showing, so done turns true only after
    // open returns.
    auto opening = [&]() -> QCoro::Task<> {
        co_await GuestBlockController::open(clock);
        done = true;
    };
    auto waiting = opening();
    EXPECT_TRUE(GuestBlockController::sheetOpen());
    // Destroying the listener while its sheet is showing closes the sheet and lets the pending
    // open finish.
    listener.reset();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_FALSE(GuestBlockController::sheetOpen());
    // With no listener left, blockGuest still reports true for a guest, but neither it nor a new
    // refusal opens a sheet.
    account->signInAsGuest();
    EXPECT_TRUE(cloud::blockGuest(*container));
    security::BlockedActions::add(u"توليد دفعة"_s);
    settle();
    EXPECT_FALSE(GuestBlockController::sheetOpen());
}

TEST_F(GuestMode, TheUpgradeSheetChecksItsFieldsBeforeSendingAnything) {
    GuestUpgradeController upgrade(*container);
    // A one-letter name padded with blanks, an address without "@" and a five-character password
    // each set their own field error, and no cloud call is made.
    upgrade.setFields(u" س "_s, u"guest.example.com"_s, u"12345"_s);
    test::waitFor(upgrade.createAndWait());
    EXPECT_EQ(upgrade.nameError(), u"اكتب اسمك"_s);
    EXPECT_EQ(upgrade.emailError(), u"بريد غير صالح"_s);
    EXPECT_EQ(upgrade.passwordError(), u"6 أحرف على الأقل"_s);
    EXPECT_TRUE(cloud->calls.isEmpty());
}

TEST_F(GuestMode, UpgradingLinksTheEMailKeepsTheUserAndReloadsTheProfile) {
    cloud::AccountProfile guest;
    guest.guest = true;
    cloud->signIn(u"g1"_s, guest);
    // The signed-in user is anonymous and has an email waiting for verification, which selects the
    // longer success message.
    cloud->auth->anonymous = true;
    cloud->auth->emailToVerify = true;
    cloud->auth->email = u"sara@example.com"_s;
    read(cloud::myProfileStreamProvider);
    const int reads = cloud->profileReads;

    GuestUpgradeController upgrade(*container);
    QSignalSpy finished(&upgrade, &GuestUpgradeController::finished);
    // The expected call log shows the name and email trimmed, and the password sent exactly as
    // typed, blanks included.
    upgrade.setFields(u" سارة "_s, u"  sara@example.com "_s, u" pass1 "_s);
    test::waitFor(upgrade.createAndWait());
    // linkWithEmail runs before upgradeGuest, and the upgrade keeps the same user id g1.
    EXPECT_EQ(cloud->calls, (QStringList{u"linkWithEmail(sara@example.com, pass1 ,سارة)"_s,
                                         u"upgradeGuest(g1,sara@example.com,سارة)"_s}));
    EXPECT_EQ(finished.size(), 1);
    read(cloud::myProfileStreamProvider);
    // More profile reads than before show that the upgrade reloaded the profile.
    EXPECT_GT(cloud->profileReads, reads);
    EXPECT_EQ(shown(), u"تم إنشاء حسابك — أكّد بريدك من الرسالة المرسلة"_s);
    EXPECT_FALSE(upgrade.busy());

    // With no verification pending, the success message drops the hint to confirm the email.
    cloud->auth->emailToVerify = false;
    test::waitFor(upgrade.createAndWait());
    EXPECT_EQ(shown(), u"تم إنشاء حسابك"_s);
}

TEST_F(GuestMode, AFailedLinkKeepsTheSheetOpenWithWhatWasTyped) {
    cloud->signIn(u"g1"_s);
    // linkWithEmail is made to fail with the email-already-in-use code and its message.
    cloud->auth->failures[u"linkWithEmail"_s] =
        accountError("البريد مسجّل مسبقاً — سجّل الدخول", "email-already-in-use");
    GuestUpgradeController upgrade(*container);
    QSignalSpy finished(&upgrade, &GuestUpgradeController::finished);
    upgrade.setFields(u"سارة"_s, u"sara@example.com"_s, u"123456"_s);
    test::waitFor(upgrade.createAndWait());
    // After the failure no finished signal is emitted, the error is shown with its prefix, the
    // typed email stays, and only the link call was made, so upgradeGuest was never tried.
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(shown(), u"error: البريد مسجّل مسبقاً — سجّل الدخول"_s);
    EXPECT_EQ(upgrade.property("email").toString(), u"sara@example.com"_s);
    EXPECT_EQ(cloud->calls.size(), 1);
    EXPECT_FALSE(upgrade.busy());
}

} // namespace
