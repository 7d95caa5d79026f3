/*
 * Tests the legal feature: how versionText formats loading, missing and present package
 * information, and how AboutController shows that text while a loader coroutine is still pending,
 * after it finishes and after it throws. It also checks the privacy policy's section list and that
 * each of the three legal routes builds a page inside a StackView. Each About test sets
 * AboutController's shared loader, so the fixture resets it to null afterwards and it does not
 * carry into the next test.
 */
#include "features/legal/about_controller.h"
#include "features/legal/privacy_policy.h"
#include "support/qml_fixture.h"
#include "support/wait.h"

#include <QCoroSignal>
#include <QQuickItem>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::legal;

namespace {

// A package information source the test releases when it wants.
struct HeldLoader : QObject {
    Q_OBJECT
public:
    // The loader coroutine returns info once released() fires, and throws instead when fail is
    // set.
    std::optional<PackageInfo> info;
    bool fail = false;
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();
};

class About : public ::testing::Test {
protected:
    void TearDown() override { AboutController::setLoader(nullptr); }
};

} // namespace

// Loading takes precedence over missing info and gives the ellipsis. Missing info without loading
// gives the dash. An empty build number drops the parenthesised build label and leaves only the
// version.
TEST(VersionText, LoadingMissingAndBuildNumber) {
    EXPECT_EQ(versionText(true, std::nullopt), QStringLiteral("…"));
    EXPECT_EQ(versionText(false, std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(versionText(false, PackageInfo{QStringLiteral("1.9.39"), QStringLiteral("66")}),
              QStringLiteral("1.9.39 (بناء 66)"));
    EXPECT_EQ(versionText(false, PackageInfo{QStringLiteral("1.9.39"), QString()}), QStringLiteral("1.9.39"));
}

TEST_F(About, ShowsTheEllipsisUntilTheInformationArrives) {
    HeldLoader held;
    held.info = PackageInfo{QStringLiteral("2.0.1"), QStringLiteral("7")};
    // The loader suspends on released(), so the controller below is built while its load is still
    // pending, and the first read must show the ellipsis.
    AboutController::setLoader([&held]() -> QCoro::Task<std::optional<PackageInfo>> {
        co_await qCoro(&held, &HeldLoader::released);
        if (held.fail) {
            throw std::runtime_error("no version resource");
        }
        co_return held.info;
    });
    AboutController about;
    EXPECT_EQ(about.versionText(), QStringLiteral("…"));
    // The spy is attached after construction and before release, so the single change it should
    // see is the one caused by the release.
    QSignalSpy changed(&about, &AboutController::versionTextChanged);
    held.release();
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(about.versionText(), QStringLiteral("2.0.1 (بناء 7)"));

    held.fail = true;
    // The second controller starts its own load with the same loader. Because fail is now set, the
    // load throws, and the thrown error must show the same dash as missing info.
    AboutController failed;
    held.release();
    ASSERT_TRUE(test::waitUntil([&] { return failed.versionText() != QStringLiteral("…"); }));
    EXPECT_EQ(failed.versionText(), QStringLiteral("—"));
}

// No loader is set here, so this test relies on the program's own package information, which must
// include a build number.
TEST_F(About, TheRunningProgramGivesItsBuildVersion) {
    AboutController about;
    ASSERT_TRUE(test::waitUntil([&] { return about.versionText() != QStringLiteral("…"); }));
    EXPECT_TRUE(about.versionText().contains(QStringLiteral(" (بناء "))) << about.versionText().toStdString();
}

TEST(PrivacyPolicy, TwelveSectionsInTheirOrder) {
    const auto &sections = privacyPolicy();
    ASSERT_EQ(sections.size(), 12);
    EXPECT_EQ(sections[0].title, QStringLiteral("مقدمة"));
    EXPECT_EQ(sections[1].title, QStringLiteral("البيانات التي نجمعها"));
    for (const PolicySection &section : sections) {
        EXPECT_FALSE(section.paragraphs.isEmpty()) << section.title.toStdString();
    }
    EXPECT_EQ(privacyPolicyLastUpdated(), QStringLiteral("آخر تحديث: 2026-10-10"));
}

TEST(LegalScreens, BuildWithTheirTexts) {
    test::QmlFixture qml;
    // Each route is loaded as a StackView's initialItem. A depth of 1 shows that the page was
    // created and pushed, and did not fail to load.
    for (const QUrl &route : {aboutAppRoute(), privacyPolicyRoute(), licensesRoute()}) {
        auto screen = qml.make("StackView { width: 800; height: 700; initialItem: '" +
                               route.toString().toUtf8() + "' }");
        ASSERT_TRUE(screen) << route.toString().toStdString();
        EXPECT_EQ(screen->property("depth").toInt(), 1) << route.toString().toStdString();
    }
}

#include "legal_test.moc"
