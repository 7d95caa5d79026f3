// The reports screen under Qt offscreen over a real database: the tab and period it opens on,
// the period shared by the first three tabs, an empty period, a loss, the peak tab's pull, a
// failing query with its retry, and the charts they draw.

#include "core/cloud/account.h"
#include "domain/cards/cards_providers.h"
#include "features/financials/financials_providers.h"
#include "features/reports/reports_controller.h"
#include "support/container_fixture.h"
#include "support/screen_view.h"
#include "support/wait.h"
#include "ui/theme/theme.h"

#include <QJSValue>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::reports;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The first item named `name` at or under `from` in the visual tree.
QQuickItem *inTree(QQuickItem *from, const QString &name) {
    // A null start ends the search with null, so a lookup through an item that is not there yet
    // returns null.
    if (!from) {
        return nullptr;
    }
    // Depth-first, checking the item before its children and the children in childItems() order,
    // so the first match along that order wins.
    if (from->objectName() == name) {
        return from;
    }
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = inTree(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Each test starts signed in as an operator, with the test clock at a fixed noon and the router id
// that the financials repository views already resolved. The screen is loaded only when the test
// calls open().
class ReportsScreenTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        view = std::make_unique<test::ScreenView>(*container);
        account->signInAsOperator();
        clock->set(QDateTime(QDate(2026, 6, 10), QTime(12, 0)));
        // waitFor blocks until the repository's task completes. The empty optional means there is
        // no router to view.
        router = test::waitFor(read(financials::financialsRepositoryProvider)->viewRouterId());
    }
    // Inserts one 'usage' transaction, stamped in milliseconds since the epoch to match the clock.
    // It carries the router id from SetUp, or SQL NULL when there is none.
    void usage(const QString &id, const QDateTime &at, double amount, double cost, qint64 cards) {
        run(u"INSERT INTO transactions(id, type, card_count, amount, cost, created_at, router_id) "
            u"VALUES(?, 'usage', ?, ?, ?, ?, ?)"_s,
            {id, cards, amount, cost, at.toMSecsSinceEpoch(), router ? QVariant(*router) : QVariant()});
    }
    // The window must be exposed before the tests check isVisible() and chart contents. The
    // controller is read from the screen's property and is null if the screen exposes none.
    QQuickItem *open() {
        screen = view->load("qrc:/Tavix/Reports/ReportsScreen.qml");
        view->view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view->view.get()));
        controller = screen->property("controller").value<ReportsController *>();
        return screen;
    }
    QQuickItem *item(const QString &name) { return inTree(screen, name); }
    // The tab page of that index once its data is in.
    QQuickItem *tab(int index, const char *name) {
        QMetaObject::invokeMethod(screen, "showTab", Q_ARG(QVariant, index));
        EXPECT_TRUE(test::waitUntil([&] { return item(QString::fromLatin1(name)) != nullptr; }));
        QQuickItem *page = item(QString::fromLatin1(name));
        EXPECT_TRUE(test::waitUntil([&] { return page->property("phase").toString() != u"loading"_s; }));
        return page;
    }
    // The usage tab's period control is rangeChips and the other tabs use dayChips. `selected`
    // holds a day count (30, 7) on the shared tabs and a range index on usage.
    QVariant chipsOf(QQuickItem *page) {
        return QQmlProperty::read(inTree(page, page->objectName() == u"usageTab"_s ? u"rangeChips"_s : u"dayChips"_s),
                                  u"selected"_s);
    }

    void TearDown() override {
        // The view goes first so the screen and its controller are torn down while the container
        // they were built from still exists.
        view.reset();
        ContainerTest::TearDown();
    }

    std::unique_ptr<test::ScreenView> view;
    QQuickItem *screen = nullptr;
    ReportsController *controller = nullptr;
    std::optional<QString> router;
};

} // namespace

TEST_F(ReportsScreenTest, OpensOnSalesWith30DaysAndThePeriodIsSharedButNotWithUsage) {
    // Revenue 300 at cost 100 for 3 cards, eight days before the clock's noon: inside the default
    // 30 days, outside the last 7.
    usage(u"T1"_s, QDateTime(QDate(2026, 6, 2), QTime(10, 0)), 300, 100, 3);
    open();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(screen->property("currentTab").toInt(), 0);
    EXPECT_TRUE(item(u"reportsTab0"_s)->property("checked").toBool());
    EXPECT_EQ(item(u"reportsTab0"_s)->property("text").toString(), u"المبيعات والأرباح"_s);
    QQuickItem *sales = tab(0, "salesTab");
    EXPECT_EQ(chipsOf(sales).toInt(), 30);
    // The chip at index 1 is the one lit for the default 30 days.
    EXPECT_EQ(QQmlProperty::read(inTree(sales, u"chip1"_s), u"on"_s).toBool(), true);
    ASSERT_TRUE(test::waitUntil([&] { return controller->sales().value(u"revenue"_s).toDouble() == 300; }));

    QQuickItem *breakdown = tab(1, "breakdownTab");
    // A choice made on the breakdown tab sets the controller's shared day count.
    QMetaObject::invokeMethod(inTree(breakdown, u"dayChips"_s), "chosen", Q_ARG(QVariant, 7));
    EXPECT_EQ(controller->days(), 7);
    QQuickItem *usageTab = tab(3, "usageTab");
    EXPECT_EQ(chipsOf(usageTab).toInt(), 0) << "the usage tab keeps its own range";
    // Changing the usage range after the shared choice must not leak back into the 7 days.
    QMetaObject::invokeMethod(inTree(usageTab, u"rangeChips"_s), "chosen", Q_ARG(QVariant, 1));
    QQuickItem *peak = tab(2, "peakTab");
    // All three shared tabs read 7, including the sales and breakdown pages created before the
    // change.
    EXPECT_EQ(chipsOf(peak).toInt(), 7);
    EXPECT_EQ(chipsOf(sales).toInt(), 7);
    EXPECT_EQ(chipsOf(breakdown).toInt(), 7);
    EXPECT_EQ(chipsOf(usageTab).toInt(), 1);
    // 2 June is outside the last 7 days.
    ASSERT_TRUE(test::waitUntil([&] { return controller->sales().value(u"revenue"_s).toDouble() == 0; }));
    // One label per day of the 7-day period.
    EXPECT_EQ(inTree(sales, u"revenueChart"_s)->property("labels").toStringList().size(), 7);
}

TEST_F(ReportsScreenTest, AnEmptyPeriodShowsZerosAndTheChartsEmptyStates) {
    // No transactions are inserted, so every figure for the default period is zero.
    open();
    QQuickItem *sales = tab(0, "salesTab");
    ASSERT_EQ(sales->property("phase").toString(), u"data"_s);
    for (const char *tile : {"revenueTile", "profitTile", "cardsTile", "dailyAverageTile"}) {
        EXPECT_EQ(inTree(sales, QString::fromLatin1(tile))->property("value").toDouble(), 0) << tile;
    }
    // Passes whether the margin pill is absent from the tree or present but hidden.
    EXPECT_FALSE(inTree(sales, u"marginPill"_s) && inTree(sales, u"marginPill"_s)->isVisible());
    EXPECT_FALSE(inTree(sales, u"summarySection"_s)->isVisible());
    QQuickItem *revenue = inTree(sales, u"revenueChart"_s);
    EXPECT_TRUE(revenue->property("empty").toBool());
    EXPECT_EQ(revenue->property("message").toString(), u"ستظهر هنا مبيعات الفترة المختارة"_s);
    QQuickItem *cardsChart = inTree(sales, u"cardsChart"_s);
    EXPECT_TRUE(cardsChart->property("empty").toBool());
    // Only the revenue chart carries a custom message; the cards chart's stays empty.
    EXPECT_EQ(cardsChart->property("message").toString(), QString());
    EXPECT_EQ(QQmlProperty::read(inTree(revenue, u"chartEmpty"_s), u"title"_s).toString(), u"لا توجد بيانات بعد"_s);
    // A period of usage without samples shows the usage empty state alone.
    QQuickItem *usageTab = tab(3, "usageTab");
    EXPECT_TRUE(inTree(usageTab, u"usageEmpty"_s)->isVisible());
    EXPECT_FALSE(inTree(usageTab, u"usersChart"_s)->isVisible());
}

TEST_F(ReportsScreenTest, ALossShowsInTheErrorColourWithAZeroMargin) {
    // Amount 0 at cost 50, the day before the clock, gives profit 0 − 50 = −50 on no revenue.
    usage(u"T1"_s, QDateTime(QDate(2026, 6, 9), QTime(10, 0)), 0, 50, 0);
    open();
    QQuickItem *sales = tab(0, "salesTab");
    QQuickItem *profit = inTree(sales, u"profitTile"_s);
    EXPECT_EQ(profit->property("value").toDouble(), -50);
    // The tile colours a negative profit with the theme's error colour.
    const QColor error = theme::Theme::instance().error();
    EXPECT_EQ(profit->property("valueColor").value<QColor>(), error);
    const QVariantMap d = controller->sales();
    EXPECT_TRUE(d.value(u"profitNegative"_s).toBool());
    EXPECT_EQ(d.value(u"marginPill"_s).toString(), u"هامش 0%"_s);
    EXPECT_EQ(inTree(sales, u"marginPill"_s)->property("text").toString(), u"هامش 0%"_s);
    const QVariantList summary = d.value(u"summary"_s).toList();
    // Five summary lines: index 3 is toned as an error, and index 4 shows a dash because no day
    // had revenue.
    ASSERT_EQ(summary.size(), 5);
    EXPECT_EQ(summary[3].toMap().value(u"tone"_s).toString(), u"error"_s);
    EXPECT_EQ(summary[4].toMap().value(u"value"_s).toString(), u"—"_s) << "no day with revenue above 0";
    // The on-screen row for summary[3] must draw that tone in the same error colour.
    QQuickItem *line = inTree(sales, u"summaryLine3"_s);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("toneColor").value<QColor>(), error);
}

TEST_F(ReportsScreenTest, PullingThePeakTabRaisesTheVaultVersion) {
    open();
    QQuickItem *peak = tab(2, "peakTab");
    // Read before the pull so exactly one bump can be checked.
    const int before = read(cards::vaultVersionProvider);
    // The list is let go 100 pixels past its top, as at the end of a pull.
    peak->setProperty("contentY", peak->property("originY").toDouble() - 100);
    // The release handler sees the list 100 pixels above its origin, which counts as a pull and
    // bumps the vault version once.
    QMetaObject::invokeMethod(peak, "dragEnded");
    ASSERT_TRUE(test::waitUntil([&] { return read(cards::vaultVersionProvider) == before + 1; }));
    // refreshing() is indexed by tab; entry 2 must return to false once the refresh ends.
    EXPECT_TRUE(test::waitUntil([&] { return !controller->refreshing().value(2).toBool(); }));
}

TEST_F(ReportsScreenTest, AFailingQueryShowsItsErrorCardAndTheRetryLoadsAgain) {
    // With the table renamed, every query on transactions fails, so the sales tab ends in its
    // error phase.
    run(u"ALTER TABLE transactions RENAME TO transactions_away"_s);
    open();
    QQuickItem *sales = tab(0, "salesTab");
    ASSERT_TRUE(test::waitUntil([&] { return sales->property("phase").toString() == u"error"_s; }));
    QQuickItem *card = inTree(sales, u"reportError"_s);
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->property("title").toString(), u"تعذّر تحميل التقرير"_s);
    EXPECT_FALSE(card->property("message").toString().isEmpty());
    EXPECT_TRUE(inTree(sales, u"dayChips"_s)->isVisible()) << "the chips stay above the error";

    // The table is restored before the retry so the reload can succeed.
    run(u"ALTER TABLE transactions_away RENAME TO transactions"_s);
    // onRetry is a JS function on the card; calling it directly runs the retry without a click.
    QJSValue retry = card->property("onRetry").value<QJSValue>();
    ASSERT_TRUE(retry.isCallable());
    retry.call();
    ASSERT_TRUE(test::waitUntil([&] { return sales->property("phase").toString() == u"data"_s; }));
    EXPECT_FALSE(card->isVisible());
}
