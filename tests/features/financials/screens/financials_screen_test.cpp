// The financials tab: the avatar's initials, the checks of the reseller dialogs, the margin pill,
// the day under a touch, the revenue line drawn offscreen and grabbed, and the controller over a
// real ledger file (the page of 300 rows and "load more").

#include "domain/cards/cards_providers.h"
#include "features/financials/analytics_engine.h"
#include "features/financials/financials_providers.h"
#include "features/financials/screens/finance_view.h"
#include "features/financials/screens/financials_controller.h"
#include "features/financials/screens/sparkline_painter.h"
#include "features/financials/sell_cards_controller.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <QImage>
#include <QQuickItemGrabResult>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::financials;
using namespace Qt::StringLiterals;

namespace {

TEST(FinanceView, AvatarInitials) {
    for (const auto &[name, initials] :
         std::vector<std::pair<QString, QString>>{{u"أحمد محمود علي"_s, u"أم"_s},
                                                  {u"  سامي  "_s, u"س"_s},
                                                  {u"Ali\t\n Baba"_s, u"AB"_s},
                                                  {u""_s, u"?"_s},
                                                  {u"   \t "_s, u"?"_s}}) {
        EXPECT_EQ(avatarInitials(name), initials) << name.toStdString();
    }
}

TEST(FinanceView, NewResellerChecks) {
    const QString commissionError = u"نسبة العمولة يجب أن تكون رقماً بين 0 و 100"_s;
    const QString balanceError = u"الرصيد الافتتاحي يجب أن يكون رقماً غير سالب"_s;
    struct Case {
        QString name, commission, balance;
        bool create;
        QString error;
        double commissionValue = 0, balanceValue = 0;
    };
    for (const Case &c : std::vector<Case>{
             {u"  "_s, u"500"_s, u"-5"_s, false, {}},
             {u"سامي"_s, u"100"_s, u"0"_s, true, {}, 100, 0},
             {u"سامي"_s, u"0"_s, u"12.346"_s, true, {}, 0, 12.35},
             {u"سامي"_s, u" "_s, u""_s, true, {}, 0, 0},
             {u"سامي"_s, u"100.5"_s, u"0"_s, false, commissionError},
             {u"سامي"_s, u"-1"_s, u"0"_s, false, commissionError},
             {u"سامي"_s, u"abc"_s, u"0"_s, false, commissionError},
             {u"سامي"_s, u"10"_s, u"-5"_s, false, balanceError},
             {u"سامي"_s, u"abc"_s, u"-5"_s, false, balanceError},
         }) {
        const NewResellerCheck check = checkNewReseller(c.name, c.commission, c.balance);
        EXPECT_EQ(check.create, c.create) << c.commission.toStdString() << " " << c.balance.toStdString();
        EXPECT_EQ(check.error, c.error) << c.commission.toStdString() << " " << c.balance.toStdString();
        if (c.create) {
            EXPECT_DOUBLE_EQ(check.commission, c.commissionValue);
            EXPECT_DOUBLE_EQ(check.openingBalance, c.balanceValue);
        }
    }
}

TEST(FinanceView, TopUpAmount) {
    EXPECT_EQ(topUpAmount(u"0"_s), std::nullopt);
    EXPECT_EQ(topUpAmount(u"0.004"_s), std::nullopt);
    EXPECT_EQ(topUpAmount(u"abc"_s), std::nullopt);
    EXPECT_EQ(topUpAmount(u"-3"_s), std::nullopt);
    EXPECT_EQ(topUpAmount(u"12.346"_s), std::optional<double>(12.35));
}

TEST(FinanceView, MarginPill) {
    using Tone = MarginPill::Tone;
    struct Case {
        double revenue, cost;
        QString text;
        Tone tone;
    };
    for (const Case &c : std::vector<Case>{
             {100, 80, u"هامش 20%"_s, Tone::good},
             {100, 81, u"هامش 19%"_s, Tone::bad},
             {100, 0, u"أدخل تكلفة الكرت لحساب الربح"_s, Tone::costMissing},
             {0, 0, u"هامش 0%"_s, Tone::bad},
             {100, 140, u"هامش -40%"_s, Tone::bad},
             {1000, 1000.1, u"هامش 0%"_s, Tone::bad},
         }) {
        FinancialSummary month;
        month.revenue = c.revenue;
        month.cost = c.cost;
        const MarginPill pill = marginPill(month);
        EXPECT_EQ(pill.text, c.text) << c.revenue << " " << c.cost;
        EXPECT_EQ(pill.tone, c.tone) << c.revenue << " " << c.cost;
    }
}

TEST(FinanceView, PickRightToLeft) {
    // Right to left: the right edge is the oldest day, the left edge today.
    EXPECT_EQ(pickDay(300, 300, 30, true), 0);
    EXPECT_EQ(pickDay(0, 300, 30, true), 29);
    EXPECT_EQ(pickDay(150, 300, 31, true), 15);
    EXPECT_EQ(pickDay(-40, 300, 30, true), 29);
    EXPECT_EQ(pickDay(0, 300, 30, false), 0);
    EXPECT_EQ(pickDay(140, 300, 1, true), 0);
    EXPECT_EQ(pickDay(10, 0, 30, true), std::nullopt);
    EXPECT_EQ(pickDay(10, 300, 0, true), std::nullopt);
}

// The line drawn offscreen at a known size: grid and baseline, bars, and the marked day.
class SparklineTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = std::make_unique<QQuickView>();
        view->setColor(Qt::white);
        view->resize(200, 112);
        painter = new SparklinePainter(view->contentItem());
        painter->setSize(QSizeF(200, 112));
        painter->setGridColor(QColor(255, 0, 0));
        painter->setLineColor(QColor(0, 0, 255));
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    QImage grab() {
        QImage image = view->grabWindow();
        return image.scaled(200, 112);
    }
    std::unique_ptr<QQuickView> view;
    SparklinePainter *painter = nullptr;
};

TEST_F(SparklineTest, BaselineBarsAndSelectedDot) {
    // Three days, right to left: the oldest (0) at x = 200, the middle one at 100, today at 0.
    // Height 112: the band runs from y = 8 to the baseline at y = 108.
    painter->setRightToLeft(true);
    painter->setAmounts({50, 100, 0});
    painter->setSelectedIndex(1);
    QImage image = grab();
    // A 1-pixel line on a whole coordinate covers two pixel rows at half strength.
    auto red = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 160 && qRed(p) - qBlue(p) > 60; };
    auto bluish = [](QRgb p) { return qBlue(p) > qRed(p) + 40; };
    // The grid's top line and the baseline.
    EXPECT_TRUE(red(image.pixel(60, 8))) << std::hex << image.pixel(60, 8);
    EXPECT_TRUE(red(image.pixel(60, 108))) << std::hex << image.pixel(60, 108);
    // The middle day (the largest) reaches the top: its dot is at (100, 8) with a white centre,
    // its halo around it, its bar below it down to the baseline.
    EXPECT_TRUE(bluish(image.pixel(103, 8)));
    EXPECT_EQ(image.pixel(100, 8) | 0xFF000000, 0xFFFFFFFF);
    EXPECT_TRUE(bluish(image.pixel(100, 80)));
    // The oldest day is at half height at the right edge; today, at 0, lies on the baseline.
    EXPECT_TRUE(bluish(image.pixel(197, 58)));
    EXPECT_FALSE(bluish(image.pixel(197, 20)));

    // Without a selection today (at the left edge) gets the dot, the guide line goes.
    painter->setSelectedIndex(-1);
    image = grab();
    EXPECT_EQ(image.pixel(0, 107) | 0xFF000000, 0xFFFFFFFF);
    EXPECT_TRUE(bluish(image.pixel(2, 105)));
    EXPECT_FALSE(bluish(image.pixel(100, 30)) && !bluish(image.pixel(110, 30)));
}

TEST_F(SparklineTest, RepaintsOnlyOnItsChanges) {
    painter->setAmounts({1, 2, 3});
    grab();
    const int before = painter->paintCount();
    painter->setAmounts({1, 2, 3});
    painter->setGridColor(QColor(0, 255, 0));
    painter->setSelectedIndex(-1);
    grab();
    EXPECT_EQ(painter->paintCount(), before);
    painter->setProgress(0.5);
    grab();
    EXPECT_GT(painter->paintCount(), before);
}

// The controller over a real ledger file.
class FinancialsControllerTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        account->signInAsOperator();
    }
    void addRows(int n) {
        for (int i = 0; i < n; ++i) {
            run(u"INSERT INTO transactions(id, type, profile, card_count, amount, cost, note, created_at) "
                "VALUES(?, 'sale', '1h', 1, 10, 4, '', ?)"_s,
                {u"TX%1"_s.arg(i, 4, 10, QChar(u'0')), clock->now().toMSecsSinceEpoch() - i * 1000});
        }
    }
};

TEST_F(FinancialsControllerTest, LedgerPageAndLoadMore) {
    for (const auto &[rows, more] : std::vector<std::pair<int, bool>>{{300, false}, {301, true}}) {
        run(u"DELETE FROM transactions"_s);
        addRows(rows);
        cards::bumpFinanceVersion(*container);
        FinancialsController controller(*container);
        future(transactionsProvider);
        EXPECT_EQ(controller.transactions()->count(), 300) << rows;
        EXPECT_EQ(controller.hasMore(), more) << rows;
        if (more) {
            controller.loadMore();
            EXPECT_EQ(read(transactionsLimitProvider), 600);
            future(transactionsProvider);
            EXPECT_EQ(controller.transactions()->count(), 301);
            EXPECT_FALSE(controller.hasMore());
        }
    }
}

TEST_F(FinancialsControllerTest, ResellerActionsWriteAndReload) {
    FinancialsController controller(*container);
    test::waitFor(controller.createReseller(u" سامي "_s, u""_s, u"10"_s, u"25"_s));
    future(resellersProvider);
    ASSERT_EQ(controller.resellers()->count(), 1);
    QVariantMap row = controller.resellers()->get(0);
    EXPECT_EQ(row.value(u"name"_s).toString(), u"سامي"_s);
    EXPECT_EQ(row.value(u"line"_s).toString(), u"عمولة 10%"_s);
    const QString id = row.value(u"key"_s).toString();
    EXPECT_TRUE(id.startsWith(u"RS"_s));

    test::waitFor(controller.runTopUp(id, u"12.346"_s));
    test::waitFor(controller.runToggle(id));
    future(resellersProvider);
    future(transactionsProvider);
    row = controller.resellers()->get(0);
    EXPECT_FALSE(row.value(u"active"_s).toBool());
    EXPECT_TRUE(row.value(u"balanceText"_s).toString().startsWith(u"الرصيد 37.35"_s));
    // The opening balance and the top-up, newest first, with the reseller's name.
    ASSERT_EQ(controller.transactions()->count(), 2);
    EXPECT_TRUE(controller.transactions()->get(0).value(u"subtitle"_s).toString().contains(u"سامي"_s));

    // A refused top-up writes nothing.
    test::waitFor(controller.runTopUp(id, u"0.004"_s));
    future(transactionsProvider);
    EXPECT_EQ(controller.transactions()->count(), 2);
    test::waitFor(controller.runToggle(id));
    future(resellersProvider);
    EXPECT_TRUE(controller.resellers()->get(0).value(u"active"_s).toBool());
}

// A sale made in the sell dialog makes a financials tab that is already open read its header, its
// overview and its ledger again.
TEST_F(FinancialsControllerTest, ASaleInTheSellDialogReloadsTheHeaderTheOverviewAndTheLedger) {
    run(u"INSERT OR IGNORE INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r1', 'a', 0, 0, 0)"_s);
    run(u"INSERT INTO settings(key, value) VALUES('device.active_router', 'r1')"_s);
    cards::CardBatch batch;
    batch.id = u"B1"_s;
    batch.routerId = u"r1"_s;
    batch.createdAt = clock->now();
    batch.cardCount = 5;
    batch.profile = u"1h"_s;
    batch.unitPrice = 20;
    batch.unitCost = 4;
    batch.templateId = u"classic"_s;
    batch.settingsJson = u"{}"_s;
    QList<cards::HotspotCard> list;
    for (int i = 1; i <= 5; ++i) {
        cards::HotspotCard c;
        c.serial = i;
        c.id = u"MO-00000"_s + QString::number(i);
        c.batchId = batch.id;
        c.username = u"u"_s + QString::number(i);
        c.password = u"p"_s;
        c.profile = u"1h"_s;
        c.price = 20;
        c.createdAt = c.updatedAt = clock->now();
        list.append(c);
    }
    auto store = read(cards::cardsRepositoryProvider);
    test::waitFor(db()->transaction([store, batch, list](db::Transaction txn) -> QCoro::Task<> {
        co_await store->insertBatchWithCards(batch, list, txn);
    }));

    FinancialsController tab(*container);
    future(analyticsSnapshotProvider);
    future(transactionsProvider);
    ASSERT_EQ(tab.overviewState(), u"data"_s);
    const QString subtitle = tab.subtitle();
    const QVariantMap overview = tab.overview();
    EXPECT_EQ(tab.transactions()->count(), 0);
    // Card use the router reported meanwhile, written without a word to the tab: only a money
    // change makes the tab read the ledger again.
    run(u"INSERT INTO transactions(id, type, profile, card_count, amount, cost, note, created_at, router_id) "
        "VALUES('TXU', 'usage', '1h', 3, 60, 12, '', ?, 'r1')"_s,
        {clock->now().toMSecsSinceEpoch()});

    SellCardsController dialog(*container);
    dialog.setSale(batch, 5);
    future(resellersProvider);
    dialog.setCount(3);
    test::waitFor(dialog.submitAndWait());
    ASSERT_TRUE(dialog.result()) << dialog.error().toStdString();

    ASSERT_TRUE(test::waitUntil([&] { return tab.transactions()->count() == 2; }));
    EXPECT_TRUE(test::waitUntil([&] { return tab.subtitle() != subtitle; })) << tab.subtitle().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return tab.overview() != overview; }));
    EXPECT_EQ(tab.monthRevenue(), 60);
}

} // namespace
