// The sell-cards dialog: its controller's values and refusals, and the dialog itself offscreen
// over a real ledger: what it shows, that a sale closes it with the result, that a refusal keeps
// it open with everything typed, and that it cannot be closed while the sale runs.

#include "features/financials/sell_cards_controller.h"

#include "core/state/view_container.h"
#include "domain/cards/cards_providers.h"
#include "features/financials/financials_providers.h"
#include "support/container_fixture.h"
#include "support/test_paths.h"
#include "support/wait.h"
#include "ui/theme/app_style.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>
#include <tavix/qml_imports.h>

using namespace tavix;
using namespace tavix::financials;
using namespace Qt::StringLiterals;
using cards::CardStatus;

namespace {

TEST(SellCardsController, PlainMoneyForEditing) {
    for (const auto &[value, text] : std::vector<std::pair<double, QString>>{
             {25.0, u"25"_s}, {12.5, u"12.5"_s}, {3.456, u"3.46"_s}, {0, u"0"_s}, {2000, u"2000"_s}, {0.1, u"0.1"_s}}) {
        EXPECT_EQ(SellCardsController::plain(value), text) << value;
    }
}

// Fixture for the controller and the offscreen dialog. It signs in as an operator, makes r1 the
// active router and adds three resellers. Their balances (100, 50, 10) and commissions (10, 12.5,
// 0) drive the totals below; for example, RS-A at 10% turns a price of 20 into 18. RS-C is
// inactive, so it must never appear among the reseller entries.
class SellCardsTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        account->signInAsOperator();
        run(u"INSERT OR IGNORE INTO routers(id, name, sort_order, created_at, updated_at) VALUES('r1', 'أ', 0, 0, 0)"_s);
        run(u"INSERT INTO settings(key, value) VALUES('device.active_router', 'r1')"_s);
        addReseller(u"RS-A"_s, u"أحمد"_s, 100, 10, true);
        addReseller(u"RS-B"_s, u"بكر"_s, 50, 12.5, true);
        addReseller(u"RS-C"_s, u"جمال"_s, 10, 0, false);
    }
    void TearDown() override {
        // Teardown runs in this order: the view goes before the component that created its root
        // item, and the global view container is cleared before the base fixture drops the
        // container it points at.
        view.reset();
        frame.reset();
        state::setViewContainer(nullptr);
        ContainerTest::TearDown();
    }

    void addReseller(const QString &id, const QString &name, double balance, double commission, bool active) {
        run(u"INSERT INTO resellers(id, name, balance, commission_pct, active, created_at) VALUES(?, ?, ?, ?, ?, 0)"_s,
            {id, name, balance, commission, active ? 1 : 0});
    }
    // Builds a batch of `count` cards with serials 1..count, each priced at `unitPrice`, with a
    // unit cost of 4. The batch and its cards are stored in one transaction through the cards
    // repository.
    cards::CardBatch addBatch(const QString &id, int count, double unitPrice) {
        cards::CardBatch b;
        b.id = id;
        b.routerId = u"r1"_s;
        b.createdAt = clock->now();
        b.cardCount = count;
        b.profile = u"1h"_s;
        b.unitPrice = unitPrice;
        b.unitCost = 4;
        b.templateId = u"classic"_s;
        b.settingsJson = u"{}"_s;
        QList<cards::HotspotCard> list;
        for (int i = 0; i < count; ++i) {
            cards::HotspotCard c;
            c.serial = i + 1;
            c.id = cardId(c.serial);
            c.batchId = id;
            c.username = u"u"_s + QString::number(c.serial);
            c.password = u"p"_s;
            c.profile = u"1h"_s;
            c.price = unitPrice;
            c.createdAt = c.updatedAt = clock->now();
            list.append(c);
        }
        auto store = read(cards::cardsRepositoryProvider);
        // waitFor blocks until the transaction coroutine finishes, so the cards exist before the
        // test goes on.
        test::waitFor(db()->transaction([store, b, list](db::Transaction txn) -> QCoro::Task<> {
            co_await store->insertBatchWithCards(b, list, txn);
        }));
        return b;
    }
    // Pads the serial to six digits; for example, serial 2 gives "MO-000002".
    static QString cardId(qint64 serial) { return u"MO-"_s + QString::number(serial).rightJustified(6, u'0'); }

    // A controller over the batch, with the resellers loaded.
    std::unique_ptr<SellCardsController> controllerFor(const cards::CardBatch &batch, int available,
                                                       std::optional<QStringList> ids = std::nullopt) {
        auto c = std::make_unique<SellCardsController>(*container);
        c->setSale(batch, available, ids);
        future(resellersProvider);
        return c;
    }
    // Reads the "label" entry of each chip map, in chip order.
    static QStringList chipLabels(const SellCardsController &c) {
        QStringList labels;
        for (const QVariant &chip : c.chips()) {
            labels.append(chip.toMap().value(u"label"_s).toString());
        }
        return labels;
    }
    // A refused submit does not throw here; the tests read the refusal from error() after the wait
    // returns.
    void submit(SellCardsController &c) {
        test::waitFor(c.submitAndWait());
    }

    // ---- the dialog, offscreen ----

    void showRoot() {
        // Styles the app from the build's data directory and installs the container as the global
        // view container so the dialog's QML can reach providers. Waiting for the window to be
        // exposed lets the later key presses and clicks reach the view.
        theme::useAppStyle(QDir(test::binDir()).filePath(u"data"_s));
        state::setViewContainer(container.get());
        view = std::make_unique<QQuickView>();
        prepareQmlEngine(*view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(720, 900);
        frame = std::make_unique<QQmlComponent>(view->engine());
        // The root item mirrors its layout and passes that on to its children, so the dialog is
        // laid out right to left.
        frame->setData("import QtQuick\nItem { LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true }",
                       QUrl());
        root = qobject_cast<QQuickItem *>(frame->create());
        ASSERT_NE(root, nullptr) << frame->errorString().toStdString();
        view->setContent(QUrl(), frame.get(), root);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // Shared between the test and the dialog coroutine. It is held by shared_ptr so it stays alive
    // after openDialog returns while the dialog is still open.
    struct Opened {
        bool done = false;
        std::optional<SaleResult> result;
    };
    // Static and taking everything by value, so the coroutine keeps no reference to the test's
    // locals once it is suspended on the dialog.
    static QCoro::Task<> open(std::shared_ptr<Opened> state, QQuickItem *over, cards::CardBatch batch, int available,
                              std::optional<QStringList> ids) {
        state->result = co_await showSellCardsDialog(over, batch, available, ids);
        state->done = true;
    }
    std::shared_ptr<Opened> openDialog(const cards::CardBatch &batch, int available,
                                       std::optional<QStringList> ids = std::nullopt) {
        auto state = std::make_shared<Opened>();
        // spawn starts the dialog without waiting for it to close. The wait then polls until the
        // dialog exists and reports itself opened, and the resellers are loaded after that.
        spawn(open(state, root, batch, available, ids), u"test dialog"_s);
        EXPECT_TRUE(test::waitUntil([&] { return dialog() && dialog()->property("opened").toBool(); }));
        future(resellersProvider);
        return state;
    }
    // Finds the dialog as the root child that has a "controller" property. Once the dialog has
    // been removed this returns nullptr, which the last test uses to see that it closed.
    QObject *dialog() const {
        for (QObject *child : root->children()) {
            if (child->property("controller").isValid()) {
                return child;
            }
        }
        return nullptr;
    }
    SellCardsController *controller() const {
        return dialog() ? dialog()->property("controller").value<SellCardsController *>() : nullptr;
    }
    QQuickItem *item(const char *name) const {
        return dialog() ? dialog()->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    }
    // A part counts as shown only when it is visible and taller than zero, so a row that is
    // visible but collapsed to no height counts as hidden.
    bool shown(const char *name) const {
        QQuickItem *found = item(name);
        return found && found->isVisible() && found->height() > 0;
    }
    // The chips' items are the repeater's, children of the row's item only.
    QStringList shownChips() const {
        QStringList names;
        if (QQuickItem *flow = item("chips")) {
            for (QQuickItem *chip : flow->childItems()) {
                // Only visible children named with the "chip" prefix are kept, for example chip1,
                // chip5 and chip7.
                if (chip->isVisible() && chip->objectName().startsWith(u"chip"_s)) {
                    names.append(chip->objectName());
                }
            }
        }
        return names;
    }
    QString text(const char *name) const {
        QQuickItem *found = item(name);
        // A missing part yields "<missing>", so the comparison fails with a readable value instead
        // of dereferencing null.
        return found ? found->property("text").toString() : u"<missing>"_s;
    }

    std::unique_ptr<QQuickView> view;
    std::unique_ptr<QQmlComponent> frame;
    QQuickItem *root = nullptr;
};

// With 7 available, the count starts at 1, so decreasing is disabled. The chips are 1, 5 and an
// "all" chip that shows 7. A count of 8 raises the over-available warning, and a count of 7
// selects that last chip.
TEST_F(SellCardsTest, CountChipsAndTheWarningFollowTheAvailableCards) {
    const cards::CardBatch batch = addBatch(u"B1"_s, 10, 20);
    auto c = controllerFor(batch, 7);
    EXPECT_EQ(c->countText(), u"1"_s);
    EXPECT_EQ(c->priceText(), u"20"_s);
    EXPECT_EQ(chipLabels(*c), (QStringList{u"1"_s, u"5"_s, u"الكل (7)"_s}));
    EXPECT_FALSE(c->canDecrease());
    c->setCount(8);
    EXPECT_TRUE(c->overAvailable());
    EXPECT_EQ(c->overAvailableText(), u"العدد أكبر من المتاح (7)"_s);
    c->setCount(7);
    EXPECT_FALSE(c->overAvailable());
    EXPECT_TRUE(c->chips().last().toMap().value(u"selected"_s).toBool());

    // setCount clamps to 1..100000: 100001 becomes 100000, while 0 and -4 become 1.
    for (const auto &[n, text] : std::vector<std::pair<qint64, QString>>{
             {100001, u"100000"_s}, {100000, u"100000"_s}, {0, u"1"_s}, {-4, u"1"_s}, {42, u"42"_s}}) {
        c->setCount(n);
        EXPECT_EQ(c->countText(), text) << n;
    }

    // An available count of 0 is treated as unknown. It gives the fixed chip set up to 100, and no
    // warning even for 500.
    auto unknown = controllerFor(batch, 0);
    EXPECT_EQ(chipLabels(*unknown), (QStringList{u"1"_s, u"5"_s, u"10"_s, u"25"_s, u"50"_s, u"100"_s}));
    unknown->setCount(500);
    EXPECT_FALSE(unknown->overAvailable());

    // Text that is not a number gives a count of 0 in the total line and a total of 0. Submitting
    // it is refused with the invalid-count message without staying busy. Arabic-Indic digits are
    // parsed, so "٣" becomes 3.
    unknown->setCountText(u"abc"_s);
    EXPECT_TRUE(unknown->totalLine().startsWith(u"0 × "_s));
    EXPECT_EQ(unknown->total(), 0);
    submit(*unknown);
    EXPECT_EQ(unknown->error(), u"العدد غير صالح"_s);
    EXPECT_FALSE(unknown->busy());
    unknown->setCountText(u"٣"_s);
    EXPECT_EQ(unknown->count(), 3);
}

TEST_F(SellCardsTest, CommissionAndCustomPriceMakeTheTotal) {
    const cards::CardBatch batch = addBatch(u"B1"_s, 10, 20);
    auto c = controllerFor(batch, 10);
    EXPECT_EQ(c->resellerEntries(),
              (QStringList{u"عميل مباشر"_s, u"أحمد — رصيد 100"_s, u"بكر — رصيد 50"_s})); // جمال is inactive
    struct Case {
        int index;
        QString line;
        double total;
    };
    // Each case sets the reseller index and checks the line and total. 20 at 10% gives 18. 20 at
    // 12.5% gives 17.5, written with two decimals as 17.50. Index 0, the direct customer, pays the
    // plain 20 with no commission part.
    for (const Case &k : std::vector<Case>{{1, u"1 × 18 (سعر 20 − عمولة 10%)"_s, 18},
                                           {2, u"1 × 17.50 (سعر 20 − عمولة 12.5%)"_s, 17.5},
                                           {0, u"1 × 20"_s, 20}}) {
        c->setResellerIndex(k.index);
        EXPECT_EQ(c->totalLine(), k.line) << k.index;
        EXPECT_EQ(c->total(), k.total) << k.index;
        EXPECT_EQ(c->resellerChosen(), k.index != 0);
    }
    // The last case leaves a whole total of 20, so no decimals are shown.
    EXPECT_EQ(c->totalDecimals(), 0);

    c->setResellerIndex(1);
    c->setCount(3);
    // A custom price drops the commission even with a reseller chosen, so three cards at 15 read
    // "3 × 15". 12.345 is rounded to 12.35, and 3 × 12.5 = 37.5 needs two decimals. resetPrice
    // goes back to the batch price and the commission line, giving 3 × 18.
    c->editPrice(u"15"_s);
    EXPECT_TRUE(c->customPrice());
    EXPECT_EQ(c->priceHelper(), u"سعر مخصص — بلا عمولة"_s);
    EXPECT_EQ(c->totalLine(), u"3 × 15"_s);
    c->editPrice(u"12.345"_s);
    EXPECT_EQ(c->unitPrice(), 12.35);
    c->editPrice(u"12.5"_s);
    EXPECT_EQ(c->total(), 37.5);
    EXPECT_EQ(c->totalDecimals(), 2);
    c->resetPrice();
    EXPECT_FALSE(c->customPrice());
    EXPECT_EQ(c->priceText(), u"20"_s);
    EXPECT_EQ(c->totalLine(), u"3 × 18 (سعر 20 − عمولة 10%)"_s);
}

TEST_F(SellCardsTest, SubmitRefusesBeforeTheServiceAndSellsWhatWasShown) {
    // A batch with price 0 is refused by the controller itself, first for having no price and then
    // for an entered price of 0. The transactions table stays empty, so neither attempt reached
    // the ledger.
    const cards::CardBatch unpriced = addBatch(u"B0"_s, 3, 0);
    auto c = controllerFor(unpriced, 3);
    submit(*c);
    EXPECT_EQ(c->error(), u"الدفعة بلا سعر — أدخل سعر الوحدة"_s);
    c->editPrice(u"0"_s);
    submit(*c);
    EXPECT_EQ(c->error(), u"سعر الوحدة يجب أن يكون رقماً أكبر من صفر"_s);
    EXPECT_EQ(rows(u"SELECT COUNT(*) FROM transactions"_s), QStringList{u"0"_s});

    // After choosing reseller 1 and turning deduction off, going back to the direct customer
    // writes a row with no reseller, 1 card, amount 5, the note trimmed, and deducted 0.
    c->editPrice(u"5"_s);
    c->setResellerIndex(1);
    c->setDeduct(false);
    c->setResellerIndex(0); // the switch keeps its value; without a reseller it does not apply
    c->setNote(u"  نقداً  "_s);
    submit(*c);
    ASSERT_TRUE(c->result());
    EXPECT_EQ(c->error(), QString());
    EXPECT_EQ(rows(u"SELECT type, COALESCE(reseller_id, '-'), card_count, amount, note, deducted FROM transactions"_s),
              QStringList{u"sale|-|1|5|نقداً|0"_s});

    // As a guest, submit raises one account prompt instead of an error message, and no transaction
    // row is added.
    account->signInAsGuest();
    const int prompts = account->prompts;
    auto guest = controllerFor(unpriced, 3);
    submit(*guest);
    EXPECT_EQ(account->prompts, prompts + 1);
    EXPECT_EQ(guest->error(), QString());
    EXPECT_EQ(rows(u"SELECT COUNT(*) FROM transactions"_s), QStringList{u"1"_s});
}

TEST_F(SellCardsTest, TheDialogShowsItsPartsInEachCase) {
    const cards::CardBatch batch = addBatch(u"B1"_s, 10, 20);
    showRoot();
    auto opened = openDialog(batch, 7);
    EXPECT_EQ(text("title"), u"بيع كروت"_s);
    EXPECT_EQ(text("batchLine"), u"B1 • 1h"_s);
    EXPECT_EQ(text("availablePill"), u"المتاح 7"_s);
    EXPECT_TRUE(shown("minusButton"));
    EXPECT_FALSE(item("minusButton")->isEnabled());
    EXPECT_TRUE(shown("plusButton"));
    EXPECT_EQ(shownChips(), (QStringList{u"chip1"_s, u"chip5"_s, u"chip7"_s}));
    EXPECT_FALSE(shown("overWarning"));
    EXPECT_FALSE(shown("deductRow"));
    EXPECT_FALSE(shown("resetPriceButton"));
    EXPECT_FALSE(shown("errorRow"));

    // Changes made through the controller show up in the dialog. The deduction row is waited on,
    // not checked at once, because its visibility may change after the next frame.
    controller()->setCount(8);
    EXPECT_TRUE(shown("overWarning"));
    controller()->editPrice(u"30"_s);
    EXPECT_TRUE(shown("resetPriceButton"));
    EXPECT_EQ(item("priceField")->property("helperText").toString(), u"سعر مخصص — بلا عمولة"_s);
    controller()->setResellerIndex(1);
    EXPECT_TRUE(test::waitUntil([&] { return shown("deductRow"); }));
    EXPECT_EQ(text("pickedEntry"), u"أحمد — رصيد 100"_s);
    controller()->setResellerIndex(0);
    EXPECT_TRUE(test::waitUntil([&] { return !shown("deductRow"); }));

    // Emits the cancel button's clicked signal; the dialog then resolves with no result.
    QMetaObject::invokeMethod(item("cancelButton"), "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return opened->done; }));
    EXPECT_FALSE(opened->result);

    // Fixed cards: their number, read-only, no chips and no plus or minus.
    const QStringList ids{cardId(2), cardId(4), cardId(2)};
    auto fixed = openDialog(batch, 2, ids);
    EXPECT_EQ(text("countField"), u"3"_s);
    EXPECT_TRUE(item("countField")->property("readOnly").toBool());
    EXPECT_TRUE(shown("fixedIcon"));
    EXPECT_FALSE(shown("minusButton") || shown("plusButton") || shown("chips"));
    EXPECT_TRUE(shown("overWarning")); // three ids, two of them distinct, against two available
    // Submitting through the controller sells only the distinct cards, 2 and 4, even though three
    // ids were passed.
    QMetaObject::invokeMethod(controller(), "submit");
    ASSERT_TRUE(test::waitUntil([&] { return fixed->done; }));
    ASSERT_TRUE(fixed->result);
    EXPECT_EQ(rows(u"SELECT id FROM cards WHERE status = 'sold' ORDER BY serial"_s),
              (QStringList{cardId(2), cardId(4)}));
}

TEST_F(SellCardsTest, ASaleClosesWithItsResultARefusalKeepsEverything) {
    const cards::CardBatch batch = addBatch(u"B1"_s, 3, 20);
    showRoot();
    // Both versions are recorded so the test can show that a refused sale bumps neither and a
    // completed sale bumps each exactly once.
    const int vault = read(cards::vaultVersionProvider);
    const int finance = read(cards::financeVersionProvider);

    auto refused = openDialog(batch, 3);
    // Asking for 5 of the 3 cards passes the controller and is refused by the service, and busy()
    // is already true right after submit().
    controller()->setCount(5);
    controller()->setNote(u"للمحل"_s);
    controller()->setResellerIndex(1);
    controller()->submit();
    EXPECT_TRUE(controller()->busy());
    // While the sale runs neither Escape nor a tap outside closes the dialog.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(item("cancelButton")->isEnabled());
    EXPECT_TRUE(shown("confirmProgress"));
    // After the refusal the dialog stays open with the service's message. The count, note and
    // reseller are all kept as typed, and the vault version is unchanged.
    ASSERT_TRUE(test::waitUntil([&] { return !controller()->busy(); }));
    EXPECT_FALSE(refused->done);
    EXPECT_EQ(text("errorText"), u"المتاح 3 كارت فقط من أصل 5 المطلوبة"_s);
    EXPECT_TRUE(test::waitUntil([&] { return shown("errorRow"); }));
    EXPECT_EQ(text("countField"), u"5"_s);
    EXPECT_EQ(text("noteField"), u"للمحل"_s);
    EXPECT_EQ(controller()->resellerIndex(), 1);
    EXPECT_EQ(read(cards::vaultVersionProvider), vault);

    // Two cards now sell. The Escape pressed during the sale does not cancel it, and the dialog
    // resolves with the result: 2 × 18 = 36 to RS-A, leaving 100 − 36 = 64. Each version rises by
    // one, and the dialog is then removed from the root.
    controller()->setCount(2);
    controller()->submit();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return refused->done; }));
    ASSERT_TRUE(refused->result);
    EXPECT_EQ(refused->result->cards.size(), 2);
    EXPECT_EQ(refused->result->transaction.amount, 36);
    EXPECT_EQ(refused->result->transaction.resellerId, u"RS-A"_s);
    EXPECT_EQ(read(cards::vaultVersionProvider), vault + 1);
    EXPECT_EQ(read(cards::financeVersionProvider), finance + 1);
    EXPECT_EQ(rows(u"SELECT balance FROM resellers WHERE id = 'RS-A'"_s), QStringList{u"64"_s});
    EXPECT_TRUE(test::waitUntil([&] { return dialog() == nullptr; }));
}

} // namespace
