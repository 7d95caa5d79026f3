// A batch's details screen rendered offscreen and used with the mouse and the keyboard: the search
// field keeps its focus while a name is typed, a card's box ticks it, and a card's sheet fits the
// window, closes on Escape and deletes the card after the selection's own question.

#include "domain/cards/cards_providers.h"
#include "features/vault/batch_details_controller.h"
#include "support/container_fixture.h"
#include "support/screen_view.h"

#include <QFile>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavix;
using namespace Qt::StringLiterals;

namespace {

class BatchDetailsViewTest : public tavix::test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        account->signInAsOperator();
        run(u"INSERT INTO batches(id, created_at, card_count, profile, template_id, settings_json, "
            u"router_id) "
            u"VALUES('B1', 1, 12, '1h', 'classic', '{}', 'r1')"_s);
        std::vector<db::SqlArgs> cards;
        for (int i = 1; i <= 12; ++i) {
            cards.push_back({u"B1-"_s + QString::number(i).rightJustified(6, u'0'), i,
                             u"user"_s + QString::number(i).rightJustified(4, u'0')});
        }
        test::waitFor(db()->executeMany(u"INSERT INTO cards(id, serial, batch_id, username, password, "
                                        u"profile, status, created_at, updated_at) "
                                        u"VALUES(?, ?, 'B1', ?, 'pw', '1h', 'printed', 0, 0)"_s,
                                        cards));

        screen = std::make_unique<test::ScreenView>(*container);
        QFile host(dir.filePath(u"Host.qml"_s));
        ASSERT_TRUE(host.open(QIODevice::WriteOnly));
        host.write("import QtQuick\nimport Tavix.UiKit\nimport Tavix.Vault\n"
                   "Item { LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n"
                   "  BatchDetailsScreen { objectName: \"screen\"; anchors.fill: parent; batchId: \"B1\" }\n"
                   "  SnackHost { } }\n");
        host.close();
        screen->load(QUrl::fromLocalFile(host.fileName()).toString().toUtf8().constData(), QSize(900, 720));
        screen->view->show();
        screen->view->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen->view.get()));
        ASSERT_TRUE(test::waitUntil([&] { return details() && details()->cardsModel()->count() == 12; }));
        QMetaObject::invokeMethod(screen->find("cardList"), "forceLayout");
    }
    void TearDown() override {
        screen.reset();
        ContainerTest::TearDown();
    }

    vault::BatchDetailsController *details() {
        return QQmlProperty::read(screen->find("screen"), u"controller"_s)
            .value<vault::BatchDetailsController *>();
    }
    QPoint centreOf(QQuickItem *item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(QQuickItem *item) {
        QTest::mouseClick(screen->view.get(), Qt::LeftButton, {}, centreOf(item));
    }
    // The delegate of row `index` in the card list, scrolled into view.
    QQuickItem *row(int index) {
        QQuickItem *list = screen->find("cardList");
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 1 /* ListView.Center */));
        QMetaObject::invokeMethod(list, "forceLayout");
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(screen->find("cardList"), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item),
                                  Q_ARG(int, index));
        return item;
    }
    QQuickItem *inRow(int index, const char *name) {
        QQuickItem *item = row(index);
        return item ? item->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    }
    // By name through the window's item tree, overlays included (a repeater's items are no
    // QObject children).
    static QQuickItem *inTree(QQuickItem *item, const QString &name) {
        if (item->objectName() == name) {
            return item;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = inTree(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    QObject *sheet() { return screen->find<QObject>("cardActionsSheet"); }
    bool sheetOpen() { return sheet()->property("opened").toBool(); }
    QQuickItem *inSheet(const char *name) {
        return sheet()->findChild<QQuickItem *>(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    std::unique_ptr<test::ScreenView> screen;
};

// The information card grows as the batch's history arrives after the cards; a list still at its
// top stays there, so the card's title is not left under the header.
TEST_F(BatchDetailsViewTest, TheListStaysAtTheTopWhileTheInformationCardGrows) {
    QQuickItem *list = screen->find("cardList");
    ASSERT_TRUE(list->property("atYBeginning").toBool());
    run(u"INSERT INTO audit_log(at, actor, action, entity_type, entity_id) "
        u"VALUES(1, 'u1', 'batch.printed', 'batch', 'B1'), (2, 'u1', 'batch.exported', 'batch', 'B1')"_s);
    details()->refresh();
    ASSERT_TRUE(test::waitUntil([&] { return screen->shows("auditHistory"); }));
    QMetaObject::invokeMethod(list, "forceLayout");
    EXPECT_TRUE(list->property("atYBeginning").toBool())
        << list->property("contentY").toDouble() << " " << list->property("originY").toDouble();
}

// Every keystroke rebuilds the list below the field; the field itself stays and keeps the focus.
TEST_F(BatchDetailsViewTest, TheSearchFieldKeepsItsFocusWhileANameIsTyped) {
    QQuickItem *search = screen->find("cardSearch");
    ASSERT_NE(search, nullptr);
    click(search);
    ASSERT_TRUE(search->hasActiveFocus());
    for (const char key : QByteArray("user0010")) {
        QTest::keyClick(screen->view.get(), key);
    }
    EXPECT_EQ(screen->find("cardSearch")->property("text").toString(), u"user0010"_s);
    EXPECT_TRUE(screen->find("cardSearch")->hasActiveFocus());
    EXPECT_EQ(details()->cardsModel()->count(), 1);

    QTest::keyClick(screen->view.get(), Qt::Key_Backspace);
    EXPECT_EQ(details()->cardsModel()->count(), 3); // user0010, user0011, user0012
    EXPECT_TRUE(screen->find("cardSearch")->hasActiveFocus());
}

TEST_F(BatchDetailsViewTest, ACardsBoxTicksItAndItsSheetDeletesItAfterTheSelectionsQuestion) {
    QQuickItem *box = inRow(1, "cardCheck");
    ASSERT_NE(box, nullptr);
    click(box);
    EXPECT_EQ(details()->selection(), QStringList{u"B1-000002"_s});
    EXPECT_FALSE(sheetOpen()) << "the box opened the card's sheet";
    click(inRow(3, "cardCheck"));
    EXPECT_EQ(details()->selection(), (QStringList{u"B1-000002"_s, u"B1-000004"_s}));

    // A tap elsewhere on the card opens its sheet, no taller than nine tenths of the window;
    // Escape closes it and leaves the screen as it was.
    click(row(0));
    ASSERT_TRUE(test::waitUntil([&] { return sheetOpen(); }));
    EXPECT_LE(sheet()->property("height").toReal(), 0.9 * 720 + 0.5);
    QTest::keyClick(screen->view.get(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !sheet()->property("visible").toBool(); }));
    EXPECT_EQ(details()->cardsModel()->count(), 12);

    // Delete from the sheet: the question the selection asks, for one card; only that card goes
    // and the selection keeps the others.
    click(row(0));
    ASSERT_TRUE(test::waitUntil([&] { return sheetOpen(); }));
    QQuickItem *remove = inSheet("cardDelete");
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isVisible());
    click(remove);
    QQuickItem *question = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        question = screen->find("askText");
        return question && question->isVisible();
    }));
    EXPECT_EQ(question->property("text").toString(),
              details()->deleteQuestion(1).value(u"text"_s).toString());
    EXPECT_EQ(details()->deleteQuestion(1).value(u"title"_s).toString(), u"حذف 1 كارت نهائياً؟"_s);
    QQuickItem *yes = inTree(screen->view->contentItem(), u"answer_yes"_s);
    ASSERT_NE(yes, nullptr);
    click(yes);
    ASSERT_TRUE(test::waitUntil([&] { return details()->cardsModel()->count() == 11; }));
    EXPECT_EQ(rows(u"SELECT COUNT(*) FROM cards WHERE id = 'B1-000001'"_s), QStringList{u"0"_s});
    EXPECT_EQ(details()->selection(), (QStringList{u"B1-000002"_s, u"B1-000004"_s}));
}

} // namespace
