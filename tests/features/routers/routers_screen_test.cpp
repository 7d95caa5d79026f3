#include "domain/router_status/system_monitor.h"
#include "core/routers/active_router.h"
#include "core/security/secret_store.h"
#include "features/routers/router_switcher.h"
#include "features/routers/routers_screen_controller.h"
#include "support/container_fixture.h"
#include "support/wait.h"
#include "ui/kit/snack.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::routers;
using namespace Qt::StringLiterals;

namespace {

// Lets queued work (a board recorded after the frame, a spawned action) run.
void settle() {
    test::waitUntil([] { return false; }, std::chrono::milliseconds(150));
}

class RoutersScreenTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        ui_kit::AppSnack::instance().attachHost();
        container->overrideWithValue(security::secretStoreProvider,
                                     std::shared_ptr<security::SecretStore>(secrets));
        account->signInAsOperator();
    }
    void TearDown() override {
        ui_kit::AppSnack::instance().detachHost();
        ContainerTest::TearDown();
    }

    std::shared_ptr<RoutersService> service() { return read(routersServiceProvider); }
    // Adds a router (it becomes active) with a board; its id.
    QString addRouter(const QString &name, const QString &board = {}) {
        const QString id = test::waitFor(service()->add(name));
        if (!board.isEmpty()) {
            test::waitFor(service()->recordBoard(id, board));
        }
        return id;
    }
    void setBoard(const QString &id, const QString &board) {
        run(u"INSERT OR REPLACE INTO router_settings(router_id, key, value) VALUES(?, 'router.board', ?)"_s,
            db::sqlArgs(id, board));
        raiseRouterCounters(*container);
    }
    void activate(const QString &id) { test::waitFor(service()->setActive(id)); }
    int revision() { return read(routersRevisionProvider); }
    void signInWithBoard(const QString &board) {
        cloud::AccountProfile profile;
        profile.routerBoard = board;
        container->setState(cloud::myProfileProvider, std::optional<cloud::AccountProfile>(profile));
    }

    std::unique_ptr<RoutersScreenController> open() {
        auto screen = std::make_unique<RoutersScreenController>(*container);
        EXPECT_TRUE(test::waitUntil([&] { return !screen->loading() && !screen->routers().isEmpty(); }));
        return screen;
    }
    // Waits until the screen shows `count` routers with `active` marked.
    bool settled(RoutersScreenController &screen, int count, const QString &active) {
        return test::waitUntil([&] {
            if (screen.routers().size() != count) {
                return false;
            }
            for (const QVariant &card : screen.cards()) {
                const QVariantMap map = card.toMap();
                if (map.value(u"active"_s).toBool() != (map.value(u"id"_s).toString() == active)) {
                    return false;
                }
            }
            return true;
        });
    }
    static QStringList cardNames(const RoutersScreenController &screen) {
        QStringList names;
        for (const QVariant &card : screen.cards()) {
            names.append(card.toMap().value(u"name"_s).toString());
        }
        return names;
    }

    std::shared_ptr<security::InMemorySecretStore> secrets = std::make_shared<security::InMemorySecretStore>();
};

TEST_F(RoutersScreenTest, BoardChipsAreDistinctAndInCodeUnitOrderAndFilterTheCards) {
    addRouter(u"السوق"_s, u"hEX S"_s);
    addRouter(u"البيت"_s, u"RB4011"_s);
    addRouter(u"المكتب"_s, u"  hEX S "_s);
    addRouter(u"المخزن"_s);
    auto screen = open();
    ASSERT_TRUE(settled(*screen, 5, u"r5"_s));
    // Capital letters come before small ones; blanks and repeats are dropped.
    EXPECT_EQ(screen->boards(), (QStringList{u"RB4011"_s, u"hEX S"_s}));
    EXPECT_EQ(screen->chosenBoard(), QString());

    screen->chooseBoard(u"hEX S"_s);
    EXPECT_EQ(cardNames(*screen), (QStringList{u"السوق"_s, u"المكتب"_s}));
    EXPECT_EQ(screen->chosenBoard(), u"hEX S"_s);

    // A chosen board that no router has any more leaves the list empty until another is chosen.
    setBoard(u"r3"_s, u"CCR2004"_s);
    setBoard(u"r4"_s, u"CCR2004"_s);
    screen->chooseBoard(u"RB4011"_s);
    setBoard(u"r3"_s, u"hEX S"_s);
    ASSERT_TRUE(test::waitUntil([&] { return screen->boards() == QStringList{u"CCR2004"_s, u"hEX S"_s}; }));
    EXPECT_TRUE(screen->cards().isEmpty());
    screen->chooseBoard(QString());
    EXPECT_EQ(screen->cards().size(), 5);
}

TEST_F(RoutersScreenTest, OneSharedBoardOrNoneShowsNoChipsAndEveryRouter) {
    EXPECT_TRUE(boardModels({{u"r1"_s, u"a"_s, {}, 0, u"hAP"_s}, {u"r2"_s, u"b"_s, {}, 0, u" hAP"_s}}).size() == 1);
    addRouter(u"ب"_s, u"hAP ax2"_s);
    setBoard(u"r1"_s, u"hAP ax2"_s);
    auto screen = open();
    ASSERT_TRUE(settled(*screen, 2, u"r2"_s));
    container->setState(routersBoardFilterProvider, std::optional<QString>(u"RB4011"_s));
    EXPECT_TRUE(screen->boards().isEmpty());
    EXPECT_EQ(screen->cards().size(), 2); // the stale choice does not apply without the filter
}

TEST_F(RoutersScreenTest, MenuItemsFollowTheActiveRouterTheGuestAndTheProfile) {
    addRouter(u"الثاني"_s); // r2, active
    struct Case {
        const char *name;
        bool active;
        bool guest;
        bool profile;
        QStringList keys;
    };
    const QList<Case> cases{
        {"active operator", true, false, true,
         {u"edit"_s, u"rename"_s, u"remote"_s, u"factory"_s, u"refresh"_s, u"delete"_s}},
        {"inactive operator", false, false, true, {u"activate"_s, u"edit"_s, u"rename"_s, u"delete"_s}},
        {"active guest", true, true, true, {u"edit"_s, u"rename"_s, u"refresh"_s, u"delete"_s}},
        {"active, signed out", true, false, false, {u"edit"_s, u"rename"_s, u"refresh"_s, u"delete"_s}},
        {"inactive guest", false, true, true, {u"activate"_s, u"edit"_s, u"rename"_s, u"delete"_s}},
    };
    auto screen = open();
    ASSERT_TRUE(settled(*screen, 2, u"r2"_s));
    for (const Case &c : cases) {
        if (c.profile) {
            c.guest ? account->signInAsGuest() : account->signInAsOperator();
        } else {
            account->signOut();
        }
        const RouterEntry &entry = screen->routers().at(c.active ? 1 : 0);
        EXPECT_EQ(screen->menuKeys(entry), c.keys) << c.name;
    }

    // One router only: no delete item and no show-all switch.
    account->signInAsOperator();
    test::waitFor(service()->deleteRouter(u"r2"_s, secrets));
    ASSERT_TRUE(settled(*screen, 1, u"r1"_s));
    EXPECT_FALSE(screen->menuKeys(screen->routers().first()).contains(u"delete"_s));
    EXPECT_FALSE(screen->showAllVisible());
    EXPECT_EQ(screen->countText(), u"راوتر 1"_s);
}

TEST_F(RoutersScreenTest, TheDeleteButtonWantsTheTrimmedWord) {
    const QList<std::pair<QString, bool>> cases{
        {u""_s, false}, {u"حذ"_s, false}, {u"حذف؟"_s, false}, {u" حذف "_s, true}, {u"حذف"_s, true}};
    for (const auto &[typed, allowed] : cases) {
        EXPECT_EQ(deleteConfirmed(typed), allowed) << typed.toStdString();
    }
}

TEST_F(RoutersScreenTest, DeletingAsksWithTheBatchCountAndReportsTheName) {
    addRouter(u"الفرع"_s);
    auto screen = open();
    ASSERT_TRUE(settled(*screen, 2, u"r2"_s));
    QSignalSpy asked(screen.get(), &RoutersScreenController::deleteRequested);
    screen->menuAction(u"r2"_s, u"delete"_s);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).at(1).toString(), u"حذف «الفرع»؟"_s);
    EXPECT_TRUE(asked.at(0).at(2).toString().contains(u"وكلمة مروره و0 دفعة بكروتها."_s));

    test::waitFor(screen->runRemove(u"r2"_s));
    EXPECT_EQ(ui_kit::AppSnack::instance().message(), u"حُذف «الفرع»"_s);
    EXPECT_TRUE(settled(*screen, 1, u"r1"_s));
}

TEST_F(RoutersScreenTest, RenamingToTheSameNameWritesNothing) {
    addRouter(u"الفرع"_s);
    auto screen = open();
    ASSERT_TRUE(settled(*screen, 2, u"r2"_s));
    const int before = revision();
    test::waitFor(screen->runRename(u"r2"_s, u"  الفرع "_s));
    EXPECT_EQ(revision(), before);

    test::waitFor(screen->runRename(u"r2"_s, u"فرع السوق"_s));
    EXPECT_EQ(revision(), before + 1);
    EXPECT_TRUE(test::waitUntil([&] { return cardNames(*screen).contains(u"فرع السوق"_s); }));
}

TEST_F(RoutersScreenTest, ConnectionSettingsOfAnInactiveRouterActivateItFirst) {
    addRouter(u"الفرع"_s);
    auto screen = open();
    ASSERT_TRUE(settled(*screen, 2, u"r2"_s));
    QSignalSpy opened(screen.get(), &RoutersScreenController::settingsRequested);
    test::waitFor(screen->runEdit(u"r1"_s));
    EXPECT_EQ(test::waitFor(service()->activeId()), u"r1"_s);
    EXPECT_EQ(opened.size(), 1);

    // Adding ends on the settings of the new, active router.
    test::waitFor(screen->runAdd(u" المخزن "_s));
    EXPECT_EQ(test::waitFor(service()->activeId()), u"r3"_s);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(ui_kit::AppSnack::instance().message(), u"أُضيف «المخزن» وأصبح الراوتر النشط — اضبط اتصاله الآن"_s);

    test::waitFor(screen->runActivate(u"r9"_s));
    EXPECT_EQ(ui_kit::AppSnack::instance().message(), u"الراوتر غير موجود"_s);
    EXPECT_EQ(ui_kit::AppSnack::instance().kind(), ui_kit::SnackKind::Error);
}

TEST_F(RoutersScreenTest, AGuestGetsTheAccountPromptForEveryAction) {
    addRouter(u"الفرع"_s);
    account->signInAsGuest();
    auto screen = open();
    ASSERT_TRUE(settled(*screen, 2, u"r2"_s));
    EXPECT_TRUE(screen->guest());
    EXPECT_EQ(screen->countText(), QString());
    QSignalSpy added(screen.get(), &RoutersScreenController::addRequested);
    QSignalSpy refresh(screen.get(), &RoutersScreenController::refreshRequested);
    const int before = revision();
    screen->requestAdd();
    screen->tapCard(u"r1"_s);
    screen->menuAction(u"r2"_s, u"refresh"_s);
    screen->setShowAll(true);
    settle();
    EXPECT_EQ(account->prompts, 4);
    EXPECT_EQ(added.size() + refresh.size(), 0);
    EXPECT_EQ(revision(), before);
    EXPECT_FALSE(read(showAllRoutersProvider));
}

TEST_F(RoutersScreenTest, TheProfileBoardIsRecordedOnlyWhenItDiffers) {
    addRouter(u"الفرع"_s, u"hAP ac2"_s);
    signInWithBoard(u" hAP ac2 "_s);
    auto screen = open();
    ASSERT_TRUE(settled(*screen, 2, u"r2"_s));
    EXPECT_EQ(screen->boardToRecord(), std::nullopt);
    const int before = revision();
    settle();
    EXPECT_EQ(revision(), before);

    signInWithBoard(u"RB5009"_s);
    EXPECT_TRUE(test::waitUntil([&] { return screen->routers().value(1).board == u"RB5009"_s; }));
    EXPECT_EQ(revision(), before + 1);
    settle();
    EXPECT_EQ(revision(), before + 1); // the values agree now: nothing more is written
    EXPECT_EQ(screen->boardToRecord(), std::nullopt);
}

TEST_F(RoutersScreenTest, TheSwitcherChipNeedsTwoRoutersAndNamesTheAllRoutersView) {
    RouterSwitcherController switcher(*container);
    container->setState(showAllRoutersProvider, true);
    settle();
    EXPECT_FALSE(switcher.chipVisible()); // one router, also with every router shown

    addRouter(u"الفرع"_s);
    ASSERT_TRUE(test::waitUntil([&] { return switcher.chipVisible(); }));
    EXPECT_EQ(switcher.chipLabel(), u"الفرع • عرض الكل"_s);
    EXPECT_EQ(switcher.chipIcon(), u"dashboard"_s);
    switcher.setShowAll(false);
    EXPECT_EQ(switcher.chipLabel(), u"الفرع"_s);
    EXPECT_EQ(switcher.chipIcon(), u"router"_s);
    const QVariantList tiles = switcher.routers();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles.at(0).toMap().value(u"subtitle"_s).toString(), u"لم يُضبط الاتصال بعد"_s);
    EXPECT_TRUE(tiles.at(1).toMap().value(u"active"_s).toBool());

    account->signInAsGuest();
    EXPECT_FALSE(switcher.chipVisible());
}

TEST_F(RoutersScreenTest, TheSwitcherWritesOnlyForAnotherRouterAndStaysOpenWhenItFails) {
    addRouter(u"الفرع"_s);
    RouterSwitcherController switcher(*container);
    ASSERT_TRUE(test::waitUntil([&] { return switcher.chipVisible(); }));
    const int before = revision();
    EXPECT_TRUE(test::waitFor(switcher.runChoose(u"r2"_s)));
    EXPECT_EQ(revision(), before);

    EXPECT_FALSE(test::waitFor(switcher.runChoose(u"r7"_s)));
    EXPECT_EQ(ui_kit::AppSnack::instance().message(), u"الراوتر غير موجود"_s);
    EXPECT_EQ(test::waitFor(service()->activeId()), u"r2"_s);

    EXPECT_TRUE(test::waitFor(switcher.runChoose(u"r1"_s)));
    EXPECT_EQ(test::waitFor(service()->activeId()), u"r1"_s);
}

TEST_F(RoutersScreenTest, TheActiveUsersChipShowsOnlyAKnownCountOfARealConnectedRouter) {
    // The statuses below stand for the poller's.
    container->overrideWith(router_status::systemMonitorProvider, [](state::Ref &) { return router_status::SystemStatus{}; });
    struct Case {
        const char *name;
        bool demoClient;
        bool connected;
        bool known;
        int users;
        bool shown;
    };
    const QList<Case> cases{
        {"demo client", true, true, true, 3, false},
        {"not connected", false, false, true, 3, false},
        {"before the first poll", false, true, false, 0, false},
        {"no one connected", false, true, true, 0, true},
        {"connected users", false, true, true, 12, true},
    };
    ActiveUsersChipController chip(*container);
    for (const Case &c : cases) {
        router_status::SystemStatus status;
        status.isDemo = c.demoClient;
        status.connected = c.connected;
        status.activeKnown = c.known;
        status.activeUsers = c.users;
        container->setState(router_status::systemMonitorProvider, status);
        EXPECT_EQ(chip.chipVisible(), c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(chip.label(), u"متصل الآن ("_s + QString::number(c.users) + u")"_s) << c.name;
        }
    }
}

} // namespace
