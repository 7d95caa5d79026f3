// The administration panel on the local back end, built offscreen: reached from the account's
// administration entry, the lock for everyone but staff, five tabs for the first local account,
// a role change that rebuilds the open panel, and a second account promoted to moderator in the
// details sheet that sees its two tabs at its next poll.

#include "admin_fixture.h"
#include "core/cloud/account_state.h"
#include "features/account/account_tiles_controller.h"
#include "features/account/screens/admin/admin_panel_controller.h"
#include "features/account/screens/admin/admin_users_controller.h"
#include "features/account/screens/admin/user_details.h"
#include "support/screen_view.h"
#include "ui/navigation/app_navigator.h"

#include <QQmlProperty>

using namespace tavix;
using namespace tavix::account::admin;
using cloud::UserRole;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Some tests build a second device; its controller and container live in the fixture so they can
// be released in order.
class Panel : public test::AdminTest {
protected:
    void TearDown() override {
        // The second controller goes before the container it was built on, and both before the
        // fixture's own teardown.
        second.reset();
        otherContainer.reset();
        AdminTest::TearDown();
    }
    // The panel item, or null while the screen has not built it.
    QQuickItem *panel(test::ScreenView &screen) { return screen.find("adminPanel"); }
    int tabCount(test::ScreenView &screen) {
        QQuickItem *p = panel(screen);
        // Zero when the panel is absent or hidden, otherwise its count property, the number of
        // tabs.
        return p && p->isVisible() ? p->property("count").toInt() : 0;
    }
    // The swipe view's page at `index`; its pages are no QObject children of the view.
    QQuickItem *page(test::ScreenView &screen, int index) {
        QQuickItem *item = nullptr;
        if (QQuickItem *pages = screen.find("adminPages")) {
            // itemAt is called through the meta-object since the pages are reached only through
            // the view; item stays null with no view or no page at that index.
            QMetaObject::invokeMethod(pages, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        }
        return item;
    }
    // One profile poll.
    void profilePoll() {
        // Ten seconds of clock time trigger the poll, then the always-false wait just lets events
        // run for 200 ms so the poll's read arrives.
        clock->advance(10s);
        test::waitUntil([] { return false; }, 200ms);
    }

    std::unique_ptr<state::ProviderContainer> otherContainer;
    std::unique_ptr<AdminPanelController> second;
};

TEST_F(Panel, TheAccountsEntryOpensThePanelOfTheRole) {
    // Records the last page the navigator was asked to push.
    QVariant pushed;
    QObject::connect(&navigation::AppNavigator::instance(), &navigation::AppNavigator::pushRequested,
                     [&](const QVariant &page, const QVariantMap &) { pushed = page; });
    account::AccountTilesController tiles(*container);
    tiles.openAdministration();
    EXPECT_FALSE(pushed.isValid()) << "signed out, there is no entry";

    test::ScreenView screen(*container);
    // Loaded while signed out, the screen shows the lock and builds none of the panel.
    screen.load("qrc:/Tavix/Account/Admin/AdminScreen.qml", QSize(1100, 800));
    EXPECT_TRUE(screen.shows("adminLocked"));
    EXPECT_EQ(panel(screen), nullptr) << "nothing of the panel is built";

    signUpOwner();
    tiles.openAdministration();
    EXPECT_EQ(pushed.toUrl(), QUrl(u"qrc:/Tavix/Account/Admin/AdminScreen.qml"_s));
    // After sign-up this is the first local account, the administrator, with all five tabs.
    ASSERT_TRUE(test::waitUntil([&] { return tabCount(screen) == 5; }));
    EXPECT_FALSE(screen.shows("adminLocked"));
    const char *pages[] = {"adminPage_users", "adminPage_delivery", "adminPage_messages",
                           "adminPage_features", "adminPage_settings"};
    for (int i = 0; i < 5; ++i) {
        // Selecting each tab in turn loads its page; a page's item property turns non-null once
        // its content is built.
        screen.find("adminTabBar")->setProperty("currentIndex", i);
        QQuickItem *shown = page(screen, i);
        ASSERT_NE(shown, nullptr) << pages[i];
        EXPECT_EQ(shown->objectName(), QString::fromLatin1(pages[i]));
        ASSERT_TRUE(test::waitUntil([&] { return shown->property("item").value<QObject *>() != nullptr; }))
            << pages[i] << " builds";
    }
    // The panel follows the tab bar and ends on the last tab, index 4.
    EXPECT_EQ(panel(screen)->property("currentIndex").toInt(), 4);

    // The role changes while the panel is open: built afresh, first tab selected.
    const QString owner = *uid();
    // The stored role changes at once, but the open panel sees it only after a profile poll.
    test::waitFor(repository()->setUserRole(owner, UserRole::moderator));
    profilePoll();
    ASSERT_TRUE(test::waitUntil([&] { return tabCount(screen) == 2; }));
    EXPECT_EQ(panel(screen)->property("currentIndex").toInt(), 0);
    EXPECT_EQ(page(screen, 0)->objectName(), u"adminPage_users"_s);
    // A moderator's panel has two pages, so index 2 holds none.
    EXPECT_EQ(page(screen, 2), nullptr);

    test::waitFor(repository()->setUserRole(owner, UserRole::operator_));
    profilePoll();
    // An operator's role does not open the panel, so the lock returns and no tabs are counted.
    ASSERT_TRUE(test::waitUntil([&] { return screen.shows("adminLocked"); }));
    EXPECT_EQ(tabCount(screen), 0);
}

TEST_F(Panel, ASecondAccountPromotedInTheDetailsSheetSeesTwoTabsAtItsNextPoll) {
    signUpOwner();
    // The second account signs up on a second device over the same file.
    otherContainer = std::make_unique<state::ProviderContainer>();
    otherContainer->overrideWithValue(db::dbProvider, db());
    otherContainer->overrideWithValue(appClockProvider, std::shared_ptr<AppClock>(clock));
    test::useLocalCloud(*otherContainer, std::make_shared<security::InMemorySecretStore>(),
                        future(cloud::localCloudDatabaseProvider));
    std::vector<state::Subscription> listening;
    // The subscription is held in listening for the whole test.
    listening.push_back(otherContainer->listen(cloud::myProfileStreamProvider, [] {}));
    auto otherAuth = otherContainer->read(cloud::authServiceProvider);
    const QString helper =
        test::waitFor(otherAuth->registerUser(u"helper@example.com"_s, u"secret-12"_s, u"المساعد"_s));
    test::waitFor(otherContainer->read(cloud::accountRepositoryProvider)
                      ->ensureProfile(helper, u"helper@example.com"_s, u"المساعد"_s, false, {}));
    // Invalidating makes the profile stream read again now that ensureProfile has written the
    // profile.
    otherContainer->invalidate(cloud::myProfileStreamProvider);
    ASSERT_TRUE(test::waitUntil([&] { return otherContainer->read(cloud::myProfileProvider).has_value(); }));
    second = std::make_unique<AdminPanelController>(*otherContainer);
    // A newly registered account is an operator, so its panel stays closed.
    EXPECT_FALSE(second->open()) << "an operator sees the lock";

    AdminUsersController users(*container);
    // Two accounts are loaded: the owner and the helper.
    ASSERT_TRUE(test::waitUntil([&] { return users.view().loaded == 2; }));
    answer(users, {{u"role"_s, u"moderator"_s}});
    QVariantMap sheet;
    QObject::connect(&users, &AdminUsersController::detailsRequested,
                     [&](const QVariantMap &s) { sheet = s; });
    // details emits detailsRequested with the sheet captured above; the sheet's uid drives the
    // role action.
    users.details(helper);
    ASSERT_FALSE(sheet.isEmpty());
    // The role dialog is answered with "moderator".
    test::waitFor(users.runAction(actions::role, sheet.value(u"uid"_s).toString()));
    EXPECT_EQ(shown(), u"الدور الآن: مشرف"_s);
    // The second device reads its profile only when it polls, so it stays closed until
    // profilePoll.
    EXPECT_FALSE(second->open()) << "not before its next poll";
    profilePoll();
    ASSERT_TRUE(test::waitUntil([&] { return second->open(); }));
    EXPECT_EQ(second->tabs().size(), 2);
    EXPECT_EQ(second->title(), u"لوحة المشرف"_s);
    EXPECT_EQ(second->subtitle(), u"خدمة العملاء: المستخدمون • الرسائل"_s);
}

} // namespace
