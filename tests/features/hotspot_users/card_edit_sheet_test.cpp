// The card limits editor offscreen: its input rules, the preview's delay and generations, the
// apply against the simulated router and the extra amount on the SQLite file.

#include "card_edit_fixture.h"
#include "core/utils/formatters.h"
#include "features/account/op_receipt.h"
#include "features/hotspot_users/editor/card_edit_sheet_controller.h"
#include "features/hotspot_users/editor/card_editor.h"
#include "support/screen_view.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::hotspot;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Sheet helpers over the fixture: opening a controller on chosen router users, running its apply,
// and reading back usage rows and limit writes.
class CardEditSheetTest : public test::CardEditFixture {
protected:
    // The views of the router's users, and the controller opened on them.
    std::unique_ptr<CardEditSheetController> editorFor(const QStringList &names) {
        QList<HotspotUserView> chosen;
        for (const HotspotUserView &v : views()) {
            // Views keep the service's order, not the order of the names given.
            if (names.contains(v.user().name)) {
                chosen << v;
            }
        }
        auto editor = std::make_unique<CardEditSheetController>(*container);
        editor->open(chosen, 0);
        // The dialog answers yes once it is open.
        QObject::connect(editor.get(), &CardEditSheetController::confirmRequested, editor.get(),
                         [e = editor.get()] {
                             // Queued, so the yes arrives on a later event-loop turn, after
                             // confirmRequested has returned.
                             QMetaObject::invokeMethod(e, [e] { e->answerConfirm(true); }, Qt::QueuedConnection);
                         });
        return editor;
    }
    // Runs the whole apply, confirmation included, and blocks until it ends.
    void apply(CardEditSheetController &editor) { test::waitFor(editor.runApply(), slow); }
    QStringList extraRows() {
        return rows(u"SELECT batch_id, amount, note FROM transactions WHERE type = 'usage' ORDER BY id"_s);
    }
    int limitWrites() {
        int n = 0;
        for (const QStringList &words : sim.received(userMenu + u"/set"_s)) {
            // Counts user set commands that carry a comment word, the write holding the limits and
            // comment; a set without one, such as only disabling, is not counted.
            n += words.filter(u"=comment="_s).isEmpty() ? 0 : 1;
        }
        return n;
    }
};

TEST_F(CardEditSheetTest, TheFieldsReadTimesAndDataAsTyped) {
    cardsOnRouter({u"a"_s});
    const auto editor = editorFor({u"a"_s});
    struct Time {
        const char *text;
        int unit; // 0 minutes, 1 hours, 2 days
        std::optional<qint64> seconds;
    };
    // A colon reads as hours:minutes whatever the unit, so 1:30 is 5400 s even in days, while 1:60
    // is refused. 1.5 hours is 5400 s, Arabic-Indic ٩٠ minutes is 5400 s, and " 2 " days is
    // trimmed to 172800 s. Zero and non-numbers are invalid.
    for (const Time &t : {Time{"1:30", 2, 5400}, Time{"1:60", 1, std::nullopt}, Time{"1.5", 1, 5400},
                          Time{"0", 2, std::nullopt}, Time{"٩٠", 0, 5400}, Time{" 2 ", 2, 172800},
                          Time{"abc", 0, std::nullopt}}) {
        SCOPED_TRACE(t.text);
        editor->setTimeUnit(t.unit);
        editor->setTimeText(QString::fromUtf8(t.text));
        EXPECT_EQ(editor->timeSeconds(), t.seconds);
        EXPECT_EQ(editor->timeInvalid(), !t.seconds);
        EXPECT_EQ(editor->edit().addTime.has_value(), t.seconds.has_value()); // invalid adds nothing
    }
    // Clears the time so the data cases below are the only part of the edit.
    editor->setTimeText(QString());
    struct Data {
        const char *text;
        int mode; // 0 add, 1 set
        std::optional<qint64> bytes;
    };
    // 1.5 in either mode is 1.5 × 2^30 = 1610612736 bytes, and the Arabic-Indic digits with the
    // Arabic decimal mark read the same. Adding 0 is invalid but setting 0 is valid, meaning no
    // limit, and -1 is refused.
    for (const Data &d : {Data{"1.5", 0, 1610612736}, Data{"0", 0, std::nullopt}, Data{"0", 1, 0},
                          Data{"١٫٥", 1, 1610612736}, Data{"-1", 1, std::nullopt}}) {
        SCOPED_TRACE(d.text);
        editor->setDataMode(d.mode);
        editor->setDataText(QString::fromUtf8(d.text));
        EXPECT_EQ(editor->dataBytes(), d.bytes);
        EXPECT_EQ(editor->dataInvalid(), !d.bytes);
        const std::optional<qint64> sent = d.mode == 0 ? editor->edit().addBytes : editor->edit().setBytes;
        EXPECT_EQ(sent, d.bytes);
    }
    // Only an invalid time: nothing to apply.
    editor->setDataText(QString());
    editor->setTimeText(u"0"_s);
    EXPECT_FALSE(editor->applyEnabled());
}

TEST_F(CardEditSheetTest, ABurstOfChangesMakesOnePreviewAndALatePreviewIsDropped) {
    cardsOnRouter({u"a"_s});
    const auto editor = editorFor({u"a"_s});
    QList<CardEdit> asked;
    std::shared_ptr<test::TestClock> testClock = clock;
    // Replaces the real planner so the test sees each request and can delay only the first.
    editor->setPlanner([&asked, testClock](HotspotUserView view, CardEdit edit) -> QCoro::Task<CardEditPlan> {
        asked << edit;
        // The first preview is slow: it comes back after the second one.
        if (asked.size() == 1) {
            co_await testClock->sleep(1s);
        }
        co_return CardEditPlan::of(view, edit, batch::RouterUserFormat::vuvazuv(), testClock->now());
    });
    editor->setTimeUnit(0);
    // Three texts 100 ms apart; only the last, 120 minutes = 7200 s, is planned once the typing
    // pauses.
    for (const QString &typed : {u"1"_s, u"12"_s, u"120"_s}) {
        editor->setTimeText(typed);
        clock->advance(100ms);
    }
    EXPECT_TRUE(asked.isEmpty());
    clock->advance(200ms);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().addTime, std::chrono::seconds(7200));
    // The first plan is still asleep on the test clock.
    EXPECT_TRUE(editor->planning());

    // A newer text starts a second plan that returns at once.
    editor->setTimeText(u"30"_s);
    clock->advance(300ms);
    ASSERT_EQ(asked.size(), 2);
    ASSERT_TRUE(test::waitUntil([&] { return !editor->planning(); }));
    // The 30 minutes added to the card's 1440 show as 1470.
    EXPECT_TRUE(editor->timePlanLine().contains(u"1470"_s)) << editor->timePlanLine().toStdString();
    // The stale first plan, for 120 minutes, would show 1560. The line must still read 1470 after
    // it returns, because the older result is dropped.
    clock->advance(1s); // the slow first one returns now
    // Lets the event loop run for 50 ms so a late result would have had time to land.
    test::waitUntil([] { return false; }, 50ms);
    EXPECT_TRUE(editor->timePlanLine().contains(u"1470"_s)) << editor->timePlanLine().toStdString();
}

TEST_F(CardEditSheetTest, MoneyAloneOnASoldCardWritesOneUsageRow) {
    cardsOnRouter({u"a"_s});
    const auto editor = editorFor({u"a"_s});
    ASSERT_TRUE(editor->canCharge());
    editor->setMoneyText(u"0"_s);
    EXPECT_FALSE(editor->applyEnabled()); // 0 is no amount
    // Arabic-Indic digits read as 25.
    editor->setMoneyText(u"٢٥"_s);
    ASSERT_TRUE(editor->applyEnabled());
    QVariantMap confirmed;
    QObject::connect(editor.get(), &CardEditSheetController::confirmRequested, editor.get(),
                     [&confirmed](const QVariantMap &c) { confirmed = c; });
    // Drops earlier traffic so the checks below see only this apply's commands.
    sim.clearReceived();
    apply(*editor);

    EXPECT_EQ(confirmed.value(u"lines"_s).toStringList(), QStringList{u"• تسجيل مبلغ إضافي في المالية: 25"_s});
    // Money alone sends no user set to the router.
    EXPECT_TRUE(sim.received(userMenu + u"/set"_s).isEmpty());
    // The usage row holds the batch id, the amount and a note naming the card.
    EXPECT_EQ(extraRows(), QStringList{u"B1|25|تعديل كارت a"_s});
    ASSERT_TRUE(editor->outcome());
    EXPECT_EQ(editor->outcome()->message, u"سُجّل مبلغ إضافي 25"_s);
    EXPECT_TRUE(editor->outcome()->financeRecorded);
    EXPECT_EQ(editor->outcome()->rows, (QList<QPair<QString, QString>>{{u"مبلغ إضافي"_s, u"25"_s}}));
}

TEST_F(CardEditSheetTest, AFailedMoneyRecordKeepsTheRouterEditAndRetriesOnlyTheMoney) {
    cardsOnRouter({u"a"_s});
    const auto editor = editorFor({u"a"_s});
    editor->setTimeUnit(0);
    editor->setTimeText(u"60"_s);
    editor->setMoneyText(u"10"_s);
    // The trigger aborts every insert into transactions, so the money step fails after the router
    // edit has gone through.
    run(u"CREATE TRIGGER refuse_usage BEFORE INSERT ON transactions BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    apply(*editor);
    // The router part stays done while the finance error keeps the sheet open, offering retry and
    // close, with no outcome yet.
    EXPECT_TRUE(editor->routerDone());
    EXPECT_FALSE(editor->financeError().isEmpty());
    EXPECT_EQ(editor->applyText(), u"إعادة المحاولة"_s);
    EXPECT_EQ(editor->cancelText(), u"إغلاق"_s);
    EXPECT_FALSE(editor->outcome());
    // One limit write, from this first apply.
    EXPECT_EQ(limitWrites(), 1);
    EXPECT_TRUE(extraRows().isEmpty());

    // With the trigger gone, the retry records only the money, and the count of limit writes stays
    // at one.
    run(u"DROP TRIGGER refuse_usage"_s);
    apply(*editor);
    EXPECT_EQ(limitWrites(), 1); // the router edit is not sent again
    EXPECT_EQ(extraRows().size(), 1);
    ASSERT_TRUE(editor->outcome());
    EXPECT_TRUE(editor->outcome()->financeRecorded);
    EXPECT_TRUE(editor->outcome()->message.startsWith(u"تم تعديل "_s + isolated(u"a"_s) + u" — "_s));
    EXPECT_TRUE(editor->outcome()->message.endsWith(u" • سُجّل 10"_s));
    EXPECT_EQ(editor->outcome()->rows.last(), (QPair<QString, QString>{u"مبلغ إضافي"_s, u"10"_s}));
}

// From the batch details the editor starts from the vault card and its router record; it reads
// the card's session itself, so disabling an online card drops its connection there too.
TEST_F(CardEditSheetTest, AVaultCardsEditorDisablesAndDropsTheSession) {
    cardsOnRouter({u"a"_s, u"b"_s});
    // Only a has an active session; b stays offline.
    sim.addRow(u"/ip/hotspot/active"_s,
               mikrotik::TextRow{{u"user"_s, u"a"_s}, {u"address"_s, u"10.5.50.2"_s}});
    const HotspotUserView listed = view(u"a"_s);
    const HotspotUserView opened =
        test::waitFor(vaultCardView(container.get(), *listed.card(), *listed.batch(), listed.user()), slow);
    ASSERT_TRUE(opened.session());
    EXPECT_EQ(opened.session()->user, u"a"_s);
    EXPECT_EQ(opened.card()->id, u"MO-a"_s);
    const HotspotUserView offline = view(u"b"_s);
    EXPECT_FALSE(
        test::waitFor(vaultCardView(container.get(), *offline.card(), *offline.batch(), offline.user()), slow)
            .session());

    CardEdit disable;
    disable.disabled = true;
    // Disabling through the service on the opened view also removes a's active entry from the
    // simulator.
    test::waitFor(service()->applyEdit(opened, disable), slow);
    EXPECT_TRUE(sim.menu(u"/ip/hotspot/active"_s).isEmpty());
}

TEST_F(CardEditSheetTest, ABulkApplyKeepsOnlyTheFailedCardsForTheNextPress) {
    const QStringList names{u"a"_s, u"b"_s, u"c"_s};
    cardsOnRouter(names);
    // The first set naming b's .id traps once, so the retry for b goes through.
    sim.script(userMenu + u"/set"_s,
               routersim::Behaviour::trapWith(u"failure"_s).withWord(u"=.id="_s + idOf(u"b"_s)).once());
    const auto editor = editorFor(names);
    // No amount can be charged on an edit of three cards.
    EXPECT_FALSE(editor->canCharge());
    editor->setTimeUnit(0);
    editor->setTimeText(u"10"_s);
    apply(*editor);
    // The error counts failures over targets, 1 of 3, then lists each failed name.
    EXPECT_TRUE(editor->error().startsWith(u"فشل 1 من 3:\n• b: "_s)) << editor->error().toStdString();
    ASSERT_EQ(editor->targets().size(), 1);
    EXPECT_EQ(editor->targets().first().user().name, u"b"_s);
    EXPECT_EQ(editor->subtitle(), u"سيُطبّق على 1 كارت"_s);
    EXPECT_FALSE(editor->routerDone());

    // After clearing, only b is sent again, so there is exactly one limit write.
    sim.clearReceived();
    apply(*editor);
    EXPECT_EQ(limitWrites(), 1);
    ASSERT_TRUE(editor->outcome());
    // The outcome counts all three cards, including the two done on the first press.
    EXPECT_EQ(editor->outcome()->message, u"عُدّل 3 كارت"_s);
    EXPECT_EQ(editor->outcome()->subject, u"3 كارت"_s);
    EXPECT_EQ(editor->outcome()->rows.first(), (QPair<QString, QString>{u"عدد الكروت"_s, u"3"_s}));
}

// An empty window the sheet opens over.
class CardEditSheetWindowTest : public CardEditSheetTest {
protected:
    void SetUp() override {
        CardEditSheetTest::SetUp();
        // Writes a bare QML item into the temporary directory and loads it, giving the sheet a
        // window root to open over.
        QFile host(dir.filePath(u"Host.qml"_s));
        ASSERT_TRUE(host.open(QIODevice::WriteOnly));
        host.write("import QtQuick\nItem { }\n");
        host.close();
        screen = std::make_unique<test::ScreenView>(*container);
        root = screen->load(QUrl::fromLocalFile(host.fileName()).toString().toUtf8().constData());
        screen->view->show();
    }
    void TearDown() override {
        // The screen, built from the container, is released before the base fixture tears down.
        screen.reset();
        CardEditSheetTest::TearDown();
    }
    CardEditSheetController *openedEditor() {
        CardEditSheetController *editor = nullptr;
        // Polls for the child named controller under root; editor stays null if it never appears.
        test::waitUntil([&] { return (editor = root->findChild<CardEditSheetController *>(u"controller"_s)); });
        return editor;
    }
    void confirmFromTheDialog() {
        QObject *confirm = nullptr;
        // Clicks yes only once the confirm dialog exists and is visible.
        test::waitUntil([&] {
            confirm = root->findChild<QObject *>(u"editConfirm"_s);
            return confirm && confirm->property("visible").toBool();
        });
        QMetaObject::invokeMethod(root->findChild<QObject *>(u"confirmYes"_s), "clicked");
    }

    QTemporaryDir dir;
    std::unique_ptr<test::ScreenView> screen;
    QQuickItem *root = nullptr;
};

TEST_F(CardEditSheetWindowTest, TheSheetOpensOverTheWindowAndAppliesFromItsButtons) {
    cardsOnRouter({u"a"_s});
    QList<HotspotUserView> chosen = views();
    // The returned task finishes once the sheet is done, yielding whether an edit was made.
    auto opened = showCardEditSheet(root, chosen);
    CardEditSheetController *editor = openedEditor();
    ASSERT_TRUE(editor);
    QObject *field = root->findChild<QObject *>(u"timeField"_s);
    ASSERT_TRUE(field);
    editor->setTimeUnit(1);
    // Sets the text, then emits textEdited as typing would; 1:30 in hours is 90 minutes.
    field->setProperty("text", u"1:30"_s);
    QMetaObject::invokeMethod(field, "textEdited");
    EXPECT_EQ(editor->timeText(), u"1:30"_s);
    // 300 ms on the test clock lets the preview delay pass.
    clock->advance(300ms);
    test::waitUntil([&] { return !editor->timePlanLine().isEmpty(); });
    EXPECT_TRUE(root->findChild<QQuickItem *>(u"timePlan"_s)->isVisible());

    QMetaObject::invokeMethod(root->findChild<QObject *>(u"applyButton"_s), "clicked");
    confirmFromTheDialog();
    // The receipt follows the applied edit; the opener finishes once it is closed.
    account::ReceiptSheetController *receipt = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (receipt = root->findChild<account::ReceiptSheetController *>()); }));
    EXPECT_EQ(receipt->subject(), u"a"_s);
    receipt->reportClosed();
    const bool edited = test::waitFor(std::move(opened), slow);
    EXPECT_TRUE(edited);
    // The card's 1440 minutes plus 90 give comment 1530.
    EXPECT_EQ(sim.menu(userMenu).first().value(u"comment"_s), u"1530"_s);
}

TEST_F(CardEditSheetWindowTest, AnEditOfManyCardsMovesTheSheetsBarCardByCard) {
    const QStringList names{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    cardsOnRouter(names);
    // The third card fails; the bar still moves past it.
    sim.script(userMenu + u"/set"_s,
               routersim::Behaviour::trapWith(u"failure"_s).withWord(u"=.id="_s + idOf(u"c"_s)).once());
    auto opened = showCardEditSheet(root, views());
    CardEditSheetController *editor = openedEditor();
    ASSERT_TRUE(editor);
    QQuickItem *bar = root->findChild<QQuickItem *>(u"applyProgress"_s);
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isVisible());
    // The bar's value each time the sheet changes while it is shown.
    auto seen = std::make_shared<QList<double>>();
    QObject::connect(editor, &CardEditSheetController::changed, bar, [bar, seen] {
        if (bar->isVisible() && (seen->isEmpty() || seen->last() != bar->property("value").toDouble())) {
            seen->append(bar->property("value").toDouble());
        }
    });

    editor->setTimeUnit(0);
    editor->setTimeText(u"10"_s);
    QMetaObject::invokeMethod(root->findChild<QObject *>(u"applyButton"_s), "clicked");
    confirmFromTheDialog();
    ASSERT_TRUE(test::waitUntil([&] { return !editor->busy() && !editor->error().isEmpty(); }));
    // With four cards the bar moves by a quarter per card, from 0 to 1, and the failed third card
    // counts like the others.
    EXPECT_EQ(*seen, (QList<double>{0, 0.25, 0.5, 0.75, 1})) << editor->error().toStdString();
    // Once the apply is over the bar goes; the failed card is kept for the next press.
    EXPECT_FALSE(bar->isVisible());
    // After the apply, progress reads -1 and only the failed card remains a target.
    EXPECT_EQ(editor->progress(), -1);
    EXPECT_EQ(editor->targets().size(), 1);
    // Cancelling after the partial apply makes the opener yield false.
    editor->cancel();
    EXPECT_FALSE(test::waitFor(std::move(opened), slow));
}

} // namespace
