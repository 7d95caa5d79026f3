#include "app/gates/onboarding_gate_controller.h"
#include "core/settings/app_preferences.h"
#include "features/onboarding/onboarding_controller.h"
#include "support/container_fixture.h"
#include "support/screen_view.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::onboarding;
using namespace Qt::StringLiterals;

namespace {

TEST(Onboarding, FourPagesWithTheirCounterAndButtons) {
    OnboardingController pages;
    QSignalSpy finished(&pages, &OnboardingController::finished);
    ASSERT_EQ(OnboardingController::pages().size(), 4);
    EXPECT_EQ(pages.counterText(), u"1 / 4"_s);
    EXPECT_EQ(pages.nextText(), u"التالي"_s);
    pages.next();
    EXPECT_EQ(pages.counterText(), u"2 / 4"_s);
    const QVariantMap second = OnboardingController::pages()[1].toMap();
    EXPECT_TRUE(second.value(u"settingsButton"_s).toBool());
    EXPECT_EQ(
        second.value(u"text"_s).toString(),
        u"من الإعدادات أدخل عنوان الراوتر واسم المستخدم وكلمة المرور، ثم اضغط \"اختبار الاتصال\". بدون راوتر "
        u"يعمل التطبيق في الوضع التجريبي."_s);
    pages.next();
    pages.next();
    EXPECT_EQ(pages.counterText(), u"4 / 4"_s);
    EXPECT_EQ(pages.nextText(), u"ابدأ الآن"_s);
    EXPECT_EQ(finished.size(), 0);
    pages.skip(); // not on the last page
    EXPECT_EQ(finished.size(), 0);
    pages.next();
    EXPECT_EQ(finished.size(), 1);

    OnboardingController first;
    QSignalSpy skipped(&first, &OnboardingController::finished);
    first.skip();
    EXPECT_EQ(skipped.size(), 1);
}

class OnboardingView : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        screen = std::make_unique<test::ScreenView>(*container);
    }
    void TearDown() override {
        screen.reset();
        ContainerTest::TearDown();
    }
    void load(const char *url) { screen->load(url, QSize(700, 800)); }
    template <typename T = QQuickItem> T *find(const char *name) { return screen->find<T>(name); }

    std::unique_ptr<test::ScreenView> screen;
};

TEST_F(OnboardingView, TheGateStoresTheFlagWhenThePagesAreSkipped) {
    load("qrc:/Tavix/Gates/OnboardingGate.qml");
    ASSERT_TRUE(test::waitUntil([&] { return find("onboarding") != nullptr; }));
    EXPECT_EQ(find("pageCounter")->property("text").toString(), u"1 / 4"_s);
    EXPECT_FALSE(test::waitFor(read(settings::appPreferencesProvider)->onboardingDone()));
    QMetaObject::invokeMethod(find<QObject>("skip"), "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return find("homeShell") != nullptr; }));
    EXPECT_TRUE(test::waitFor(read(settings::appPreferencesProvider)->onboardingDone()));
    EXPECT_NE(find("guestBlockListener"), nullptr);
}

} // namespace
