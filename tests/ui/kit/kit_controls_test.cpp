/*
 * Builds kit controls from inline QML through QmlFixture and checks their animation, visibility,
 * layout and error behaviour. Tests switch the DesktopAppearance singleton's reduce-motion and
 * dark preferences, and TearDown resets both so no setting carries into the next test. Timed
 * behaviour is awaited with waitUntil, which processes events up to a limit. Checks made straight
 * after a property change with no wait prove the change is immediate. Several tests put items into
 * a QQuickWindow, because polishing and the on-screen rule act only in a shown window.
 */
#include "support/qml_fixture.h"
#include "support/wait.h"
#include "ui/kit/snack.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/desktop_appearance.h"

#include <QElapsedTimer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>
#include <gtest/gtest.h>

using namespace tavix;
using namespace Qt::StringLiterals;
using theme::DesktopAppearance;

namespace {

// Shared fixture for every test below; each test builds its own items from qml.
class KitControls : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT, so a test that stops midway still restores both
    // preferences.
    void TearDown() override {
        DesktopAppearance::instance().setReduceMotion(false);
        DesktopAppearance::instance().setPrefersDark(false);
    }

    // Searches QObject children recursively by objectName and yields nullptr when nothing matches.
    QQuickItem *child(QObject *root, const char *name) {
        return root->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    test::QmlFixture qml;
};

// Items by name through the visual tree (a Repeater's entries are not QObject children).
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &found) {
    // Pre-order and depth-first, so items come out in visual order; the skeleton test relies on
    // that order.
    if (item->objectName() == name) {
        found << item;
    }
    for (QQuickItem *child : item->childItems()) {
        collect(child, name, found);
    }
}

} // namespace

// No event processing happens between switching reduce motion and the checks, so stopping and
// resetting "v" to 0 must happen immediately.
TEST_F(KitControls, LoopsStopAtRestWhenMotionIsReducedAndRunAgainAfter) {
    for (const char *type : {"PulseDot", "RadarSweep", "Shimmer"}) {
        auto loop = qml.make(QByteArray(type) + " { width: 90; height: 90 }");
        ASSERT_TRUE(loop);
        EXPECT_TRUE(loop->property("running").toBool()) << type;
        // Waits for the animation to move first, so the later check that "v" is 0 shows a real
        // reset.
        ASSERT_TRUE(test::waitUntil([&] { return loop->property("v").toReal() > 0; })) << type;
        DesktopAppearance::instance().setReduceMotion(true);
        EXPECT_FALSE(loop->property("running").toBool()) << type;
        EXPECT_EQ(loop->property("v").toReal(), 0.0) << type;
        DesktopAppearance::instance().setReduceMotion(false);
        EXPECT_TRUE(loop->property("running").toBool()) << type;
    }
}

// The loops run only where someone can see them: in a window on screen, not in one that is
// hidden or minimised, nor while the item itself is hidden.
TEST_F(KitControls, LoopsRunOnlyInAWindowOnScreen) {
    // A fresh window for each type; the item is detached from it at the end of the iteration,
    // before the window goes out of scope.
    for (const char *type : {"PulseDot", "RadarSweep", "Shimmer"}) {
        QQuickWindow window;
        window.resize(100, 100);
        auto loop = qml.make(QByteArray(type) + " { width: 90; height: 90 }");
        ASSERT_TRUE(loop);
        auto *item = qobject_cast<QQuickItem *>(loop.get());
        item->setParentItem(window.contentItem());
        EXPECT_FALSE(loop->property("running").toBool()) << type << " runs in a window never shown";
        window.show();
        ASSERT_TRUE(test::waitUntil([&] { return loop->property("running").toBool(); })) << type;
        ASSERT_TRUE(test::waitUntil([&] { return loop->property("v").toReal() > 0; })) << type;
        // Minimising and restoring take effect through window events, hence the waits.
        window.showMinimized();
        ASSERT_TRUE(test::waitUntil([&] { return !loop->property("running").toBool(); })) << type;
        EXPECT_EQ(loop->property("v").toReal(), 0.0) << type;
        window.showNormal();
        ASSERT_TRUE(test::waitUntil([&] { return loop->property("running").toBool(); })) << type;
        // Hiding the item must stop the loop at once.
        item->setVisible(false);
        EXPECT_FALSE(loop->property("running").toBool()) << type;
        // With the window hidden, making the item visible again must not restart the loop.
        window.hide();
        item->setVisible(true);
        EXPECT_FALSE(loop->property("running").toBool()) << type;
        item->setParentItem(nullptr);
    }
}

// A figure that follows a poll moves to its new value in a few steps, not at every frame of the
// screen, and jumps there at once when it is hidden or motion is reduced.
TEST_F(KitControls, PolledFiguresMoveInAFewSteps) {
    // qml builds the figure, input names the property to change, and to is the new value.
    struct Case {
        const char *qml;
        const char *input;
        double to;
    };
    const Case cases[] = {{"AppProgressBar { width: 200; value: 0.2 }", "value", 0.8},
                          {"AnimatedCount { number: 10 }", "number", 40}};
    for (const Case &c : cases) {
        auto figure = qml.make(c.qml);
        ASSERT_TRUE(figure);
        // Keeps only distinct successive values of "shown", so its size counts the steps,
        // including the starting value.
        QList<double> seen;
        figure->setProperty(c.input, c.to);
        ASSERT_TRUE(test::waitUntil([&] {
            const double now = figure->property("shown").toDouble();
            if (seen.isEmpty() || seen.last() != now) {
                seen << now;
            }
            // The figure must land exactly on the target, not just near it.
            return now == c.to;
        })) << c.qml;
        // Between 3 and 8 distinct values: more than a jump, far fewer than one per frame.
        EXPECT_GE(seen.size(), 3) << c.qml << ": moved in " << seen.size() << " steps";
        EXPECT_LE(seen.size(), 8) << c.qml << ": moved in " << seen.size() << " steps";

        // While hidden, halving the input must show up in "shown" with no event processing.
        qobject_cast<QQuickItem *>(figure.get())->setVisible(false);
        figure->setProperty(c.input, c.to / 2);
        EXPECT_EQ(figure->property("shown").toDouble(), c.to / 2) << c.qml << " hidden";
        qobject_cast<QQuickItem *>(figure.get())->setVisible(true);
        // Once visible again with motion reduced, the jump must also be immediate; reduce motion
        // is switched back off before the next case.
        DesktopAppearance::instance().setReduceMotion(true);
        figure->setProperty(c.input, c.to);
        EXPECT_EQ(figure->property("shown").toDouble(), c.to) << c.qml << " with motion reduced";
        DesktopAppearance::instance().setReduceMotion(false);
    }
}

// Index 20 gives a 660 ms delay, as the rules test expects for entranceDelayMs; the 600 ms bound
// leaves margin because the clock starts only after the item is built.
TEST_F(KitControls, EntranceWaitsForItsIndexUnlessMotionIsReduced) {
    auto late = qml.make("FadeSlideIn { index: 20; Rectangle { width: 10; height: 10 } }");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->property("v").toReal(), 0.0);
    // The latest start is 660 ms after it is placed.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(test::waitUntil([&] { return late->property("v").toReal() > 0; }));
    EXPECT_GE(clock.elapsed(), 600);

    // A negative index gets no delay, so 300 ms is enough.
    auto early = qml.make("FadeSlideIn { index: -3 }");
    ASSERT_TRUE(
        test::waitUntil([&] { return early->property("v").toReal() > 0; }, std::chrono::milliseconds(300)));

    // Reduce motion is turned on before building, so "v" and "eased" must already be 1; it stays
    // on until TearDown.
    DesktopAppearance::instance().setReduceMotion(true);
    auto still = qml.make("FadeSlideIn { index: 5 }");
    EXPECT_EQ(still->property("v").toReal(), 1.0);
    EXPECT_EQ(still->property("eased").toReal(), 1.0);
}

// The header's badge row keeps to the start of the reading direction when chips appear in it
// after it was placed.
TEST_F(KitControls, TheHeaderBadgeRowStaysAtTheReadingStartAsItGrows) {
    // Each direction is checked in its own header.
    for (const bool mirrored : {true, false}) {
        auto header =
            qml.make("GradientHeader { width: 600; title: \"t\"; LayoutMirroring.enabled: " +
                     QByteArray(mirrored ? "true" : "false") +
                     "; badges: Row { objectName: \"row\"; spacing: 6; "
                     "Rectangle { width: 80; height: 24 } "
                     "Rectangle { objectName: \"late\"; visible: false; width: 120; height: 24 } } }");
        ASSERT_TRUE(header);
        auto *item = qobject_cast<QQuickItem *>(header.get());
        // The row places its chips when the window polishes it.
        QQuickWindow window;
        item->setParentItem(window.contentItem());
        window.resize(600, 200);
        window.show();
        QQuickItem *row = child(header.get(), "row");
        ASSERT_TRUE(row);
        QQuickItem *slot = row->parentItem();
        // Showing the hidden chip widens the row from 80 to 80 + 6 + 120 = 206, so a width above
        // 200 means the row has been placed again.
        child(header.get(), "late")->setVisible(true);
        ASSERT_TRUE(test::waitUntil([&] { return row->width() > 200; }));
        // Mirrored, the row's right edge meets the slot's right edge; otherwise the row starts at
        // 0.
        const qreal expected = mirrored ? slot->width() - row->width() : 0;
        EXPECT_EQ(row->x(), expected) << (mirrored ? "right to left" : "left to right");
        // The row's far end, mapped into the header, must not pass the header's width.
        EXPECT_LE(slot->mapToItem(item, QPointF(row->x() + row->width(), 0)).x(), item->width());
        item->setParentItem(nullptr);
    }
}

// Either action makes the item interactive, but only a tap action makes it a tab stop.
TEST_F(KitControls, PressableScaleIsOnlyAButtonWithAnAction) {
    auto plain = qml.make("PressableScale { }");
    EXPECT_FALSE(plain->property("interactive").toBool());
    EXPECT_FALSE(plain->property("activeFocusOnTab").toBool());

    auto longOnly = qml.make("PressableScale { longPressAction: function() {} }");
    EXPECT_TRUE(longOnly->property("interactive").toBool());
    EXPECT_FALSE(longOnly->property("activeFocusOnTab").toBool());

    auto tap = qml.make("PressableScale { tapAction: function() {} }");
    EXPECT_TRUE(tap->property("activeFocusOnTab").toBool());
}

TEST_F(KitControls, AnimatedCountShowsAtOnceThenMovesToTheNewValue) {
    auto count = qml.make("AnimatedCount { number: 10 }");
    // The first value appears at once, with no count-up from zero.
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("10"));
    count->setProperty("number", 20);
    // A value strictly between 10 and 20 proves the count moves through intermediate values.
    ASSERT_TRUE(test::waitUntil([&] {
        const double shown = count->property("shown").toDouble();
        return shown > 10 && shown < 20;
    }));
    ASSERT_TRUE(test::waitUntil([&] { return count->property("text").toString() == QStringLiteral("20"); }));

    DesktopAppearance::instance().setReduceMotion(true);
    // With motion reduced, the new value and its thousands separator appear immediately.
    count->setProperty("number", 1234);
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("1,234"));
}

// row is the button row's visibility, retry and details the two buttons'.
TEST_F(KitControls, ErrorCardShowsOnlyTheButtonsItHas) {
    struct Case {
        const char *qml;
        bool row;
        bool retry;
        bool details;
    };
    const Case cases[] = {
        {"ErrorCard { title: 't'; message: 'm' }", false, false, false},
        {"ErrorCard { title: 't'; message: 'm'; details: 'd' }", true, false, true},
        {"ErrorCard { title: 't'; message: 'm'; onRetry: function() {} }", true, true, false},
    };
    for (const Case &c : cases) {
        auto card = qml.make(c.qml);
        EXPECT_EQ(child(card.get(), "errorButtons")->isVisible(), c.row) << c.qml;
        // Each button's visibility is ANDed with the row's, so a button counts as shown only while
        // its row shows; every case expects all three named children to exist.
        EXPECT_EQ(child(card.get(), "retryButton")->property("visible").toBool() && c.row, c.retry) << c.qml;
        EXPECT_EQ(child(card.get(), "detailsButton")->property("visible").toBool() && c.row, c.details)
            << c.qml;
    }
}

TEST_F(KitControls, APartThatFailsToBuildIsReplacedByTheFriendlyErrorCard) {
    struct Case {
        const char *part;
        bool fails;
    };
    const Case cases[] = {
        {"Component { Rectangle { color: 'teal' } }", false},
        // A required property left unset makes the build itself fail.
        {"Component { Rectangle { required property string title } }", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part);
        // Captures the toolkit's console warning for the failing build so it can be checked below.
        testing::internal::CaptureStderr();
        auto loader =
            qml.make("PartLoader { width: 480; height: 240; sourceComponent: " + QByteArray(c.part) + " }");
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loader->property("failed").toBool(), c.fails);
        // The card is built only for a part that failed.
        QObject *card = child(loader.get(), "friendlyErrorCard");
        EXPECT_EQ(card != nullptr && card->property("visible").toBool(), c.fails);
        // A failed part leaves the loader with no item.
        EXPECT_EQ(loader->property("item").value<QObject *>() == nullptr, c.fails);
        if (c.fails) {
            EXPECT_NE(console.find("title"), std::string::npos)
                << "the toolkit names the failure: " << console;
            // The friendly error text must match this exact string.
            EXPECT_EQ(
                child(card, "friendlyErrorText")->property("text").toString(),
                QStringLiteral("تعذّر عرض هذا الجزء. أعد فتح الشاشة، وإن تكررت المشكلة تواصل مع الدعم."));
        }
    }
}

// A part that fails inside a ColumnLayout must still take up height.
TEST_F(KitControls, APartThatFailsInALayoutTakesTheHeightOfItsErrorCard) {
    auto column =
        qml.make("import QtQuick.Layouts\nColumnLayout { width: 480\n"
                 "  PartLoader { objectName: 'part'; Layout.fillWidth: true\n"
                 "    sourceComponent: Component { Rectangle { required property string title } } }\n"
                 "  Rectangle { objectName: 'below'; Layout.fillWidth: true; implicitHeight: 10 } }");
    auto *part = qobject_cast<QQuickItem *>(child(column.get(), "part"));
    ASSERT_TRUE(part);
    QObject *card = child(part, "friendlyErrorCard");
    ASSERT_TRUE(card);
    // The layout gives the failed part the card's height and places the next item below it.
    EXPECT_GT(column->property("implicitHeight").toReal(), card->property("implicitHeight").toReal() + 10);
}

TEST_F(KitControls, EmptyStateFormFollowsTheHeight) {
    // 169 and 170 are the same boundary that emptyStateCompact has in the rules test.
    for (const auto &[height, compact] : {std::pair{169, true}, std::pair{170, false}}) {
        auto empty = qml.make("EmptyState { width: 400; height: " + QByteArray::number(height) +
                              "; title: 'لا شيء' }");
        EXPECT_EQ(empty->property("compact").toBool(), compact) << height;
    }
}

TEST_F(KitControls, ProgressBarHoldsItsValue) {
    // The fill is the clamped value times the 200-pixel width: 1.7 fills all 200, -0.2 fills 0,
    // and 0.5 fills 100.
    for (const auto &[value, fill] : {std::pair{1.7, 200.0}, std::pair{-0.2, 0.0}, std::pair{0.5, 100.0}}) {
        auto bar = qml.make("AppProgressBar { width: 200; value: " + QByteArray::number(value) + " }");
        EXPECT_DOUBLE_EQ(child(bar.get(), "progressFill")->width(), fill) << value;
    }
}

TEST_F(KitControls, SkeletonRowsAlternateTheirWidths) {
    auto list = qml.make("SkeletonList { width: 400; height: 400; rowCount: 3; rowHeight: 60 }");
    QList<qreal> widths;
    QList<QQuickItem *> lines;
    // The skeleton lines are Repeater entries, so findChild cannot reach them.
    collect(qobject_cast<QQuickItem *>(list.get()), QStringLiteral("skeletonLine"), lines);
    for (QQuickItem *line : lines) {
        widths << line->width();
    }
    // Three rows of two lines each.
    ASSERT_EQ(widths.size(), 6);
    // 400 − 32 − 24 − 42 − 12 = 290 pixels, which each line's fraction multiplies.
    const qreal remaining = 400 - 32 - 24 - 42 - 12;
    // Fractions alternate by row, as skeletonLineFractions returns them: even rows 0.55 and 0.8,
    // odd rows 0.4 and 0.7.
    const qreal expected[] = {0.55, 0.8, 0.4, 0.7, 0.55, 0.8};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(widths[i], remaining * expected[i], 0.01) << i;
    }
}

TEST_F(KitControls, SnackBarShowsAtMostFourLines) {
    auto host = qml.make("Item { width: 400; height: 300; SnackHost { } }");
    // A six-line error message, longer than snackMaxLines allows.
    ui_kit::AppSnack::instance().show(QStringLiteral("١\n٢\n٣\n٤\n٥\n٦"), ui_kit::SnackKind::Error);
    auto *text = host->findChild<QQuickItem *>(QStringLiteral("snackText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("lineCount").toInt(), 4);
    // The fifth and sixth lines are cut, and the text reports itself truncated.
    EXPECT_TRUE(text->property("truncated").toBool());
}

// A hidden list tile with icons, outside any layout, keeps its width: its text column once
// subtracted the icons only while they showed, so each layout pass widened the tile by an icon
// and the window never finished a frame (a sold card's actions sheet hid its sell tile).
TEST_F(KitControls, AHiddenListTileWithIconsKeepsItsWidth) {
    // Hidden from the start, with a leading and a trailing icon, and outside any layout.
    auto tile =
        qml.make("ItemDelegate { visible: false; iconName: \"share\"; trailingIconName: \"chevron_left\"; "
                 "text: \"مشاركة\" }");
    ASSERT_TRUE(tile);
    auto *item = qobject_cast<QQuickItem *>(tile.get());
    QQuickWindow window;
    window.resize(400, 200);
    item->setParentItem(window.contentItem());
    // Counts width changes while the window lays the tile out.
    int changes = 0;
    QObject::connect(item, &QQuickItem::widthChanged, item, [&changes, item] {
        // Showing the tile ends a runaway loop so the test can report it.
        if (++changes > 50) {
            item->setVisible(true);
        }
    });
    window.show();
    // The condition never holds, so this only processes events for 300 ms; its result is ignored.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    // A few changes during the first layout are allowed; a runaway loop would pass 50.
    EXPECT_LE(changes, 3);
    const qreal hidden = item->width();
    // The tile must not have grown to the window's 400-pixel width.
    EXPECT_LT(hidden, 400);
    item->setVisible(true);
    test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    // Showing the tile must leave its width as it was while hidden.
    EXPECT_EQ(item->width(), hidden);
}

// Letting the list go more than 72 pixels past its top asks for a refresh once, and the
// indicator stays for as long as the refresh says it runs; a short pull asks for nothing.
TEST_F(KitControls, PullToRefreshAsksOnceAndShowsUntilTheWorkEnds) {
    // onRefresh counts requests in "asked" and sets "busy", and "busy" drives the indicator's
    // refreshing.
    auto list = qml.make("ListView { id: list; width: 300; height: 400; model: 3; property int asked: 0; "
                         "property bool busy: false; delegate: Rectangle { width: 300; height: 40 } "
                         "PullToRefresh { objectName: \"pull\"; target: list; refreshing: list.busy; "
                         "onRefresh: { list.asked += 1; list.busy = true } } }");
    ASSERT_TRUE(list);
    auto *item = qobject_cast<QQuickItem *>(list.get());
    // Moves the list above its origin by pulled pixels, reports the drag's end, then puts it back,
    // standing in for a release without a real drag.
    const auto letGo = [&](double pulled) {
        item->setProperty("contentY", item->property("originY").toDouble() - pulled);
        QMetaObject::invokeMethod(item, "dragEnded");
        item->setProperty("contentY", item->property("originY"));
    };
    QQuickItem *indicator = child(list.get(), "refreshIndicator");
    ASSERT_TRUE(indicator);
    EXPECT_EQ(item->property("boundsBehavior").toInt(), 1) << "the list is dragged past its bounds";
    // 48 pixels is under the 72-pixel threshold, so nothing is asked and no indicator shows.
    letGo(48);
    EXPECT_EQ(item->property("asked").toInt(), 0);
    EXPECT_FALSE(indicator->isVisible());
    // 100 pixels passes the threshold, so one refresh is asked.
    letGo(100);
    EXPECT_EQ(item->property("asked").toInt(), 1);
    EXPECT_TRUE(indicator->isVisible()) << "the list has settled back, the work still runs";
    // A second long pull while "busy" is still true must not ask again.
    letGo(100);
    EXPECT_EQ(item->property("asked").toInt(), 1) << "no second refresh while one runs";
    // Clearing "busy" must hide the indicator with no event processing.
    item->setProperty("busy", false);
    EXPECT_FALSE(indicator->isVisible());
}

// An idle input box stands out from the dialog it sits in, in light and in dark: the dark theme
// fills inputs and dialogs alike, so there the box needs its outline.
TEST_F(KitControls, AnIdleInputBoxShowsInsideADialogInEitherTheme) {
    for (const bool dark : {false, true}) {
        // The expected colours come from the scheme for the same theme as the preference.
        DesktopAppearance::instance().setPrefersDark(dark);
        const theme::ColorScheme &scheme = dark ? theme::ColorScheme::dark() : theme::ColorScheme::light();
        for (const char *type : {"TextField", "TextArea"}) {
            auto field = qml.make(QByteArray(type) + " { width: 200 }");
            ASSERT_TRUE(field) << type;
            auto *box = field->property("background").value<QQuickItem *>();
            ASSERT_TRUE(box) << type;
            // Waits until the box's fill is the scheme's input fill, since the theme switch may
            // reach the control through events.
            ASSERT_TRUE(test::waitUntil([&] { return box->property("color").value<QColor>() == scheme.inputFill; }))
                << type << " dark " << dark;
            const bool outlined = QQmlProperty::read(box, u"border.width"_s).toReal() > 0;
            // The box passes if its fill differs from the dialog's fill or it has a border wider
            // than zero.
            EXPECT_TRUE(scheme.inputFill != scheme.popupFill || outlined) << type << " dark " << dark;
        }
    }
}
