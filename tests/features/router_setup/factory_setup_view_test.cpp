// The factory setup screen and the one-tap card built offscreen, driven as a user drives them.

#include "core/security/secret_store.h"
#include "features/router_setup/factory_setup_screen_controller.h"
#include "scripted_setup.h"
#include "support/container_fixture.h"
#include "support/screen_view.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::router_setup;
using namespace Qt::StringLiterals;

namespace {

// The FactorySetup provider is replaced by a scripted fake before the screen loads, so every call
// the screen makes reaches the fake. The form starts with a valid identity and a matching password
// and confirmation.
class FactoryScreenTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        account->signInAsOperator();
        scripted = std::make_shared<test::ScriptedSetup>(*container);
        container->overrideWithValue(factorySetupProvider, std::shared_ptr<FactorySetup>(scripted));
        screen = std::make_unique<test::ScreenView>(*container);
        root = screen->load("qrc:/Tavix/RouterSetup/FactorySetupScreen.qml");
        // The controller is read from the loaded screen's setup property; the tests drive it and
        // read the screen's state back through ScreenView.
        setup = QQmlProperty::read(root, u"setup"_s).value<FactorySetupScreenController *>();
        ASSERT_NE(setup, nullptr);
        setup->setIdentity(u"Tavix-Net"_s);
        setup->setPassword(u"NewSecret#1"_s);
        setup->setConfirmation(u"NewSecret#1"_s);
    }
    void TearDown() override {
        // The view is destroyed before the container it was built on.
        screen.reset();
        ContainerTest::TearDown();
    }
    // Finds an object in the screen by its object name; nullptr means it is not present, such as a
    // dialog that is not open.
    QObject *dialog(const char *name) { return root->findChild<QObject *>(QString::fromLatin1(name)); }

    std::shared_ptr<test::ScriptedSetup> scripted;
    std::unique_ptr<test::ScreenView> screen;
    QQuickItem *root = nullptr;
    FactorySetupScreenController *setup = nullptr;
};

TEST_F(FactoryScreenTest, TheFormChecksBeforeAnythingIsAsked) {
    EXPECT_EQ(setup->rangesText(), u"العناوين للمشتركين: 10.10.0.1-10.10.10.0  و  10.10.10.2-10.10.255.254"_s);
    // An incomplete address shows no ranges.
    setup->setGateway(u"10.10.10"_s);
    EXPECT_TRUE(setup->rangesText().isEmpty());
    // A public address shows its ranges and fails only on the button.
    setup->setGateway(u"11.0.0.1"_s);
    EXPECT_FALSE(setup->rangesText().isEmpty());
    test::waitFor(setup->check());
    EXPECT_EQ(setup->errorText(), u"استخدم عنواناً خاصاً (يبدأ بـ 10. أو 192.168. أو 172.16–31.)"_s);
    EXPECT_TRUE(screen->shows("formError"));
    setup->setGateway(u"10.10.10.1"_s); // typing clears the error
    EXPECT_TRUE(setup->errorText().isEmpty());
    setup->setConfirmation(u"NewSecret#2"_s);
    test::waitFor(setup->check());
    EXPECT_EQ(setup->errorText(), u"كلمتا المرور غير متطابقتين"_s);
    // A failed check opens no confirmation.
    EXPECT_EQ(dialog("factoryConfirmDialog"), nullptr);

    // The channel shows with a Wi-Fi name only, and keeps its value when hidden.
    EXPECT_FALSE(screen->shows("channelChoice"));
    setup->setSsid(u"Cafe"_s);
    setup->setChannel(6);
    EXPECT_TRUE(screen->shows("channelChoice"));
    // A name that is only whitespace counts as no name: the channel choice hides and the spec's
    // ssid is empty, but the chosen channel stays at 6.
    setup->setSsid(u" "_s);
    EXPECT_FALSE(screen->shows("channelChoice"));
    EXPECT_EQ(setup->spec().channel, 6);
    EXPECT_TRUE(setup->spec().ssid.isEmpty());
}

TEST_F(FactoryScreenTest, AnUnpluggedInternetPortIsAskedAboutThenTheTypedNameConfirms) {
    // This WAN status makes check() open a warning dialog before the confirmation.
    scripted->wan = mikrotik::WanStatus{true, false, QString(), QString()};
    setup->setSsid(u"Cafe"_s);
    test::waitFor(setup->check());
    QObject *warning = dialog("factoryWarningDialog");
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(QQmlProperty::read(warning, u"text"_s).toString().startsWith(u"المنفذ ether1 بلا كابل أو بلا إشارة."_s));
    // Continuing past the warning opens the typed-name confirmation.
    QMetaObject::invokeMethod(warning, "goOn");
    QObject *confirm = dialog("factoryConfirmDialog");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(setup->confirmAfter(), u"بعدها: الراوتر على 10.10.10.1 — اتصل بشبكته «Cafe» ليكمل التطبيق."_s);
    EXPECT_EQ(setup->confirmPrompt(), u"للتأكيد اكتب اسم الراوتر: Tavix-Net"_s);
    QObject *typed = confirm->findChild<QObject *>(u"typedName"_s);
    QObject *wipe = confirm->findChild<QObject *>(u"wipeButton"_s);
    ASSERT_TRUE(typed && wipe);
    EXPECT_FALSE(wipe->property("enabled").toBool());
    // The typed name must match the identity exactly and case-sensitively; only leading and
    // trailing spaces are ignored.
    for (const auto &[text, enabled] : {std::pair{u"Tavix-Net "_s, true}, std::pair{u"tavix-net"_s, false},
                                        std::pair{u"Tavix-Ne"_s, false}, std::pair{u"  Tavix-Net"_s, true}}) {
        typed->setProperty("text", text);
        EXPECT_EQ(wipe->property("enabled").toBool(), enabled) << text.toStdString();
    }
}

TEST_F(FactoryScreenTest, BackIsIgnoredWhileTheSetupRunsAndTheResultShows) {
    QSignalSpy closing(root, SIGNAL(closeRequested()));
    // The scripted start is held pending, so the phase stays "running" until letGo().
    scripted->holdStart = true;
    setup->confirmWipe();
    ASSERT_TRUE(test::waitUntil([&] { return setup->phase() == u"running"_s; }));
    EXPECT_TRUE(screen->shows("progressSpinner"));
    // A close while the setup runs emits no closeRequested, and the back button is disabled.
    QMetaObject::invokeMethod(root, "close");
    EXPECT_EQ(closing.count(), 0);
    EXPECT_FALSE(screen->find("backButton")->isEnabled());

    // Once start completes, the done screen shows the counts, the backup name with a .backup
    // suffix, the start card, a last post-check line flagged bad and four progress entries;
    // closing is allowed again.
    scripted->letGo();
    ASSERT_TRUE(test::waitUntil([&] { return setup->phase() == u"done"_s; }));
    EXPECT_EQ(setup->doneTitle(), u"اكتملت البرمجة. 2 سكربت/عدّاد · 5 بروفايل جديد"_s);
    EXPECT_EQ(setup->backupLine(),
              u"النسخة الاحتياطية للبرمجة السابقة على الراوتر: tavix-before-setup-20261217-0430.backup"_s);
    EXPECT_TRUE(screen->shows("startCard"));
    EXPECT_EQ(setup->postLines().last().toMap().value(u"bad"_s), true);
    EXPECT_EQ(setup->progress().size(), 4);
    QMetaObject::invokeMethod(root, "close");
    EXPECT_EQ(closing.count(), 1);
}

TEST_F(FactoryScreenTest, AFailureBeforeTheWipeGoesBackAndOneAfterItOffersOnlyTheRetry) {
    // A plain setup exception from start counts as a failure before the wipe: only going back is
    // offered, and the form keeps the values already entered.
    scripted->startFailure = std::make_exception_ptr(FactorySetupException(u"تعذّر رفع ملف البرمجة عبر FTP (x)"_s));
    test::waitFor(setup->run());
    EXPECT_EQ(setup->phase(), u"failed"_s);
    EXPECT_TRUE(screen->shows("failedBackButton"));
    EXPECT_FALSE(screen->shows("retryButton"));
    setup->backToForm();
    EXPECT_EQ(setup->phase(), u"form"_s);
    EXPECT_EQ(setup->identity(), u"Tavix-Net"_s);

    // A wipe without an answer keeps the backup and offers the retry, which repeats the second half.
    scripted->startFailure = std::make_exception_ptr(
        FactorySetupResetUncertain(u"لم يصل رد على أمر المسح"_s, u"tavix-before-setup-20261217-0430"_s));
    test::waitFor(setup->run());
    EXPECT_EQ(setup->phase(), u"failed"_s);
    EXPECT_TRUE(screen->shows("retryButton"));
    EXPECT_FALSE(screen->shows("failedBackButton"));
    EXPECT_TRUE(screen->shows("backupLine"));
    // A failed retry shows its message as the error, and the next retry that succeeds reaches done
    // with the scripted start code.
    scripted->finishFailure = std::make_exception_ptr(FactorySetupException(u"لم يرجع الراوتر"_s));
    test::waitFor(setup->finishPart());
    EXPECT_EQ(setup->errorText(), u"لم يرجع الراوتر"_s);
    scripted->finishFailure = nullptr;
    test::waitFor(setup->finishPart());
    EXPECT_EQ(setup->phase(), u"done"_s);
    EXPECT_EQ(setup->startCode(), u"K7MXQ2"_s);
}

} // namespace
