/*
 * Checks PageGeometry::compute, which turns a PageLayoutSpec into a card size and a list of cell
 * rectangles in points, against hand-worked numbers for the default A4 grid and for variants of
 * it. Each test builds a spec, usually by copyWith on the default, computes the geometry once and
 * reads cells(), the card sizes and isTooSmall from it. Grids that cannot fit must throw
 * GridDoesNotFitException with a message naming the grid and the paper.
 */
#include "engines/layout/page_geometry.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tavix::layout::kPointsPerMm;
using tavix::layout::PageGeometry;
using tavix::layout::PageLayoutSpec;
using tavix::layout::PageOrientation;
using tavix::layout::PaperSize;

namespace {

TEST(PageGeometry, DefaultLayoutPlacesCardsFromTheTopRight) {
    const PageGeometry g = PageGeometry::compute(PageLayoutSpec());
    // The default is A4 portrait, 6 columns by 17 rows: width (595.28 − 2×14.17 − 5×2.83 − 0.5) /
    // 6 = 92.0483 pt and height (841.89 − 2×14.17 − 10 footer − 16×2.83 − 0.5) / 17 = 44.5747 pt.
    EXPECT_NEAR(g.cardWidthPt(), 92.0483, 1e-4);
    EXPECT_NEAR(g.cardHeightPt(), 44.5747, 1e-4);
    EXPECT_NEAR(g.cardWidthMm(), 32.47, 5e-3);
    EXPECT_NEAR(g.cardHeightMm(), 15.72, 5e-3);
    // 6 × 17 = 102 cells, listed row by row.
    ASSERT_EQ(g.cells().size(), 102u);
    // Cell 0 is at the top right: 595.28 − 14.17 margin − 0.5 slack − 92.0483 ≈ 488.56, so the
    // half-point slack sits at the right edge.
    EXPECT_NEAR(g.cells()[0].x, 488.56, 5e-3);
    EXPECT_DOUBLE_EQ(g.cells()[0].y, 14.17);
    // Index 5 is the last cell of the first row and starts exactly at the left margin, so a row
    // runs right to left.
    EXPECT_DOUBLE_EQ(g.cells()[5].x, 14.17);
    // The second row starts at the right again, one card and one gap lower.
    EXPECT_DOUBLE_EQ(g.cells()[6].x, g.cells()[0].x);
    EXPECT_DOUBLE_EQ(g.cells()[6].y, 14.17 + g.cardHeightPt() + 2.83);
    // The last row ends the footer and the slack above the bottom margin.
    EXPECT_NEAR(g.cells().back().bottom(), 841.89 - 14.17 - 10.0 - 0.5, 1e-9);
}

TEST(PageGeometry, CardSizeFollowsCropMarksOrientationAndFooter) {
    const PageLayoutSpec base;
    // Each case changes one thing from the defaults. Crop marks widen the margin to 14.17 + 3 mm ≈
    // 22.674 pt a side, giving (595.28 − 2×22.674 − 5×2.83 − 0.5) / 6 = 89.2137 pt. Hiding page
    // numbers hands the 10 pt footer back to the 17 rows, 10/17 pt each.
    const struct {
        const char *what;
        PageLayoutSpec layout;
        double width, height;
    } cases[] = {
        {"crop marks", base.copyWith({.cropMarks = true}), 89.2137, 43.5742},
        {"landscape", PageLayoutSpec{PaperSize::a4, PageOrientation::landscape},
         (841.89 - 2 * 14.17 - 5 * 2.83 - 0.5) / 6, (595.28 - 2 * 14.17 - 10 - 16 * 2.83 - 0.5) / 17},
        {"no page numbers", base.copyWith({.showPageNumbers = false}), 92.0483, 44.5747 + 10.0 / 17},
    };
    for (const auto &c : cases) {
        const PageGeometry g = PageGeometry::compute(c.layout);
        EXPECT_NEAR(g.cardWidthPt(), c.width, 1e-4) << c.what;
        EXPECT_NEAR(g.cardHeightPt(), c.height, 1e-4) << c.what;
    }
    EXPECT_NEAR(PageGeometry::compute(base.copyWith({.cropMarks = true})).layout().effectiveMargin(), 22.674,
                1e-3);
}

// Zero columns is reported the same way as an oversized grid, with the grid written as
// columns×rows.
TEST(PageGeometry, GridsThatDoNotFitFailNamingGridAndPaper) {
    const struct {
        PageLayoutSpec layout;
        QString message;
    } cases[] = {
        {PageLayoutSpec().copyWith({.columns = 6, .rows = 30, .gapPt = 20 * kPointsPerMm}),
         u"المصفوفة 6×30 لا تتسع في A4 بهذه الهوامش"_s},
        {PageLayoutSpec{PaperSize::letter, PageOrientation::landscape, 12, 1, 400.0},
         u"المصفوفة 12×1 لا تتسع في Letter بهذه الهوامش"_s},
        {PageLayoutSpec().copyWith({.columns = 0}), u"المصفوفة 0×17 لا تتسع في A4 بهذه الهوامش"_s},
    };
    for (const auto &c : cases) {
        try {
            PageGeometry::compute(c.layout);
            // ADD_FAILURE records the miss and lets the loop go on to check the remaining cases.
            ADD_FAILURE() << "no failure for " << c.message.toStdString();
        } catch (const tavix::layout::GridDoesNotFitException &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

// The limits are inclusive: exactly 26 × 12 mm is still usable, while 25.9 or 11.99 is not.
TEST(PageGeometry, CardsBelow26By12MillimetresAreTooSmall) {
    const struct {
        double widthMm, heightMm;
        bool tooSmall;
    } cases[] = {{25.9, 40, true}, {26, 12, false}, {40, 11.99, true}, {32.47, 15.72, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(PageGeometry::isCardTooSmall(c.widthMm * kPointsPerMm, c.heightMm * kPointsPerMm), c.tooSmall)
            << c.widthMm << " x " << c.heightMm;
    }
    EXPECT_FALSE(PageGeometry::compute(PageLayoutSpec()).isTooSmall());
    // Twelve columns give (595.28 − 2×14.17 − 11×2.83 − 0.5) / 12 ≈ 44.6 pt ≈ 15.7 mm wide, under
    // the 26 mm limit.
    EXPECT_TRUE(PageGeometry::compute(PageLayoutSpec().copyWith({.columns = 12})).isTooSmall());
}

} // namespace
