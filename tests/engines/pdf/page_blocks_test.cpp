/*
 * Tests the page block primitives (row, column, fit, wrap, box, align, image and text) by laying
 * out a block tree with layout(limits) and then painting it. Probe creates fixed-size canvas
 * leaves that record the rectangle they were painted into through the painter's transform.
 * Positions are therefore checked in page coordinates after every parent has translated or scaled
 * its children. paintPage calls layout and then paint on a scratch image.
 */
#include "engines/pdf/page_blocks.h"
#include "engines/pdf/pdf_document.h"
#include "engines/support/engine_test_support.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tavix::pdf;

namespace {

// A block of a fixed size that remembers where on the page it was painted.
struct Probe {
    // Stays a null rectangle if the block is never painted.
    QRectF painted;
    BlockPtr block(qreal w, qreal h) {
        // mapRect sends the leaf's local rectangle through the current transform, so parent
        // offsets change its position and fit's scaling changes its size.
        return sized(w, h, canvas([this](QPainter &p, QSizeF size) {
            painted = p.transform().mapRect(QRectF(QPointF(0, 0), size));
        }));
    }
};

void paintPage(Block &root, QSizeF limits) {
    root.layout(limits);
    // The image only gives the painter a target; its pixels are never read.
    QImage page(1000, 1000, QImage::Format_ARGB32);
    QPainter painter(&page);
    root.paint(painter);
}

TEST(PageBlocks, RowsRunRightToLeftAndShareTheRestByFlex) {
    Probe a, b, c;
    BlockPtr r = row({{a.block(10, 4)}, {b.block(5, 8), 1}, {c.block(5, 2), 3}});
    paintPage(*r, QSizeF(110, 50));
    EXPECT_EQ(r->size(), QSizeF(110, 8));
    // a has no flex and takes its own 10 pt at the right edge, x = 110 − 10. It is centred in the
    // row's 8 pt height, y = (8 − 4) / 2.
    EXPECT_EQ(a.painted, QRectF(100, 2, 10, 4));
    // b shares 100 * 1/4 = 25, c 75; each is centred in its share.
    EXPECT_EQ(b.painted, QRectF(75 + 10, 0, 5, 8));
    // c's share covers x 0 to 75, so x = (75 − 5) / 2 = 35 and y = (8 − 2) / 2 = 3.
    EXPECT_EQ(c.painted, QRectF(35, 3, 5, 2));

    Probe d, e;
    // spaceBetween pushes the first child against the right edge (100 − 10 = 90) and the last
    // against the left edge.
    BlockPtr ends = row({{d.block(10, 4)}, {e.block(20, 4)}}, MainAxis::spaceBetween);
    paintPage(*ends, QSizeF(100, 50));
    EXPECT_EQ(d.painted.x(), 90);
    EXPECT_EQ(e.painted.x(), 0);
}

TEST(PageBlocks, ColumnsCentreAcrossAndSpreadAlongTheirHeight) {
    const struct {
        MainAxis main;
        qreal firstY, secondY;
    } cases[] = {{MainAxis::start, 0, 10}, {MainAxis::center, 35, 45}, {MainAxis::spaceEvenly, 70.0 / 3, 10 + 140.0 / 3}};
    for (const auto &c : cases) {
        Probe a, b;
        BlockPtr col = column({a.block(20, 10), b.block(40, 20)}, {.main = c.main, .fillWidth = true, .fillHeight = true});
        paintPage(*col, QSizeF(100, 100));
        EXPECT_EQ(col->size(), QSizeF(100, 100));
        EXPECT_DOUBLE_EQ(a.painted.y(), c.firstY);
        EXPECT_DOUBLE_EQ(b.painted.y(), c.secondY);
        EXPECT_EQ(a.painted.x(), 40);
        EXPECT_EQ(b.painted.x(), 30);
    }
    // Overflowing children are not squeezed: the free space counts as none.
    Probe a, b;
    BlockPtr tall = column({a.block(10, 80), b.block(10, 80)}, {.main = MainAxis::spaceEvenly, .fillHeight = true});
    paintPage(*tall, QSizeF(100, 100));
    // With 160 pt of children in 100 pt there are no gaps, so b starts right after a at 80.
    EXPECT_EQ(b.painted.y(), 80);
}

TEST(PageBlocks, FitScalesDownToTheLimitsButNeverUp) {
    const struct {
        // Scaling keeps the aspect ratio: 200×20 in 100 wide scales by 0.5 to 100×10, and 50×40 in
        // 10 high scales by 0.25 to 12.5×10.
        QSizeF natural, limits, fitted;
    } cases[] = {
        {{200, 20}, {100, 100}, {100, 10}},
        {{50, 20}, {100, 100}, {50, 20}},
        {{50, 40}, {100, 10}, {12.5, 10}},
        {{50, 40}, {kUnbounded, kUnbounded}, {50, 40}},
    };
    for (const auto &c : cases) {
        Probe p;
        BlockPtr f = fit(p.block(c.natural.width(), c.natural.height()));
        paintPage(*f, c.limits);
        EXPECT_EQ(f->size(), c.fitted);
        // The painted size matches the fitted size because the scale is applied through the
        // painter's transform.
        EXPECT_EQ(p.painted.size(), c.fitted);
    }
}

TEST(PageBlocks, WrapsBreakWhereTheWidthEndsAndCentreEachRun) {
    Probe a, b, c;
    // The two arguments are the spacing between items (5) and between runs (2). In 90 pt, a + 5 +
    // b = 85 fits, and adding c would need 120, so c starts a second run at y = 10 + 2.
    BlockPtr w = wrap({a.block(40, 10), b.block(40, 6), c.block(30, 10)}, 5, 2);
    paintPage(*w, QSizeF(90, 100));
    // The width is that of the widest run, 85, not the 90 pt limit.
    EXPECT_EQ(w->size(), QSizeF(85, 22));
    EXPECT_EQ(a.painted.topLeft(), QPointF(45, 0));
    EXPECT_EQ(b.painted.topLeft(), QPointF(0, 2));
    // Within a run, a is at the right (85 − 40 = 45) and b, 6 pt tall, is centred in the run's 10
    // pt height (y 2). c is centred across the width, (85 − 30) / 2 = 27.5.
    EXPECT_EQ(c.painted.topLeft(), QPointF(27.5, 12));
}

TEST(PageBlocks, BoxesPadTheirChildAndImagesFitTheirSpace) {
    Probe p;
    BlockPtr b = box({.width = 80, .height = 40, .padding = QMarginsF(3, 4, 5, 6), .fill = QColor(Qt::red)},
                     align(p.block(10, 10), Qt::AlignRight | Qt::AlignBottom));
    paintPage(*b, QSizeF(500, 500));
    EXPECT_EQ(b->size(), QSizeF(80, 40));
    // QMarginsF is left, top, right, bottom, so the inner area spans x 3 to 75 and y 4 to 34.
    // Aligning right and bottom puts the 10×10 child at 75 − 10 and 34 − 10.
    EXPECT_EQ(p.painted, QRectF(65, 24, 10, 10));

    const QImage wide(200, 100, QImage::Format_ARGB32);
    const struct {
        ImageFit fitMode;
        QSizeF limits, size;
    } cases[] = {{ImageFit::contain, {50, 50}, {50, 25}},
                 {ImageFit::contain, {kUnbounded, 30}, {60, 30}},
                 {ImageFit::cover, {50, 50}, {50, 50}}};
    for (const auto &c : cases) {
        EXPECT_EQ(image(wide, c.fitMode)->layout(c.limits), c.size);
    }
}

TEST(PageBlocks, TextKeepsFractionalSizesAtSmallPointSizes) {
    // The build context supplies the regular and bold fonts from the packaged assets.
    const PdfBuildContext context = makeBuildContext(tavix::test::packagedAssets());
    const QString sample = u"المستخدم: user42"_s;
    const QSizeF ten = text({{sample, context.regularFont, 10}})->layout(QSizeF(kUnbounded, kUnbounded));
    const QSizeF four = text({{sample, context.regularFont, 4}})->layout(QSizeF(kUnbounded, kUnbounded));
    ASSERT_GT(ten.width(), 0);
    // The 4 pt text stays within 1% of 0.4 times the 10 pt size in both directions, so measured
    // sizes are not rounded to whole units.
    EXPECT_NEAR(four.width() / ten.width(), 0.4, 0.01);
    EXPECT_NEAR(four.height() / ten.height(), 0.4, 0.01);
    // Bold text of the same size is wider, and an empty text still has a line height.
    EXPECT_GT(text({{sample, context.boldFont, 10}})->layout(QSizeF(kUnbounded, kUnbounded)).width(), ten.width());
    EXPECT_NEAR(text({{QString(), context.regularFont, 10}})->layout(QSizeF(100, 100)).height(), ten.height(), 0.5);
}

} // namespace
