/*
 * Checks SmartLayout, which proposes grids for a paper in three modes (maximum density, standard
 * and large), each with a score and its computed PageGeometry. suggest returns one grid per mode
 * in that order, and candidates returns every acceptable grid for a single mode, best first. Both
 * return nothing when the margins leave no room for a usable card.
 */
#include "engines/layout/smart_layout.h"

#include <gtest/gtest.h>

using namespace tavix::layout;

namespace {

TEST(SmartLayout, SuggestsOneGridPerModeForThePaper) {
    const struct {
        PaperSize paper;
        PageOrientation orientation;
        // For each mode, in the order of modes below, the expected grid as {columns, rows}.
        int grids[3][2];
    } cases[] = {
        {PaperSize::a4, PageOrientation::portrait, {{7, 19}, {6, 16}, {3, 9}}},
        // The best standard grid is the density one, so standard offers its runner-up.
        {PaperSize::a4, PageOrientation::landscape, {{8, 11}, {8, 12}, {5, 6}}},
        {PaperSize::a5, PageOrientation::portrait, {{5, 14}, {4, 11}, {2, 6}}},
    };
    const SmartLayoutMode modes[] = {SmartLayoutMode::maxDensity, SmartLayoutMode::standard,
                                     SmartLayoutMode::large};
    for (const auto &c : cases) {
        const std::vector<LayoutSuggestion> suggestions =
            SmartLayout::suggest(PageLayoutSpec{c.paper, c.orientation});
        ASSERT_EQ(suggestions.size(), 3u) << paperName(c.paper).toStdString();
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(suggestions[i].mode, modes[i]);
            EXPECT_EQ(suggestions[i].columns, c.grids[i][0]) << paperName(c.paper).toStdString() << " " << i;
            EXPECT_EQ(suggestions[i].rows, c.grids[i][1]) << paperName(c.paper).toStdString() << " " << i;
            EXPECT_EQ(suggestions[i].geometry.layout().columns, suggestions[i].columns);
        }
    }
    // The full standard list still ranks 8×11 first, which suggest has already handed to density.
    const std::vector<LayoutSuggestion> standard = SmartLayout::candidates(
        PageLayoutSpec{PaperSize::a4, PageOrientation::landscape}, SmartLayoutMode::standard);
    EXPECT_EQ(standard.front().columns, 8);
    EXPECT_EQ(standard.front().rows, 11);
}

// Each suggestion's card size and score for the default A4 spec. The standard 6×16 grid, for
// example, is (803.55 − 15×2.83 − 0.5) / 16 = 47.54 pt ≈ 16.77 mm tall.
TEST(SmartLayout, ScoresTheDefaultA4LayoutWithItsCardSizes) {
    const std::vector<LayoutSuggestion> s = SmartLayout::suggest(PageLayoutSpec());
    ASSERT_EQ(s.size(), 3u);
    const struct {
        double widthMm, heightMm, score;
    } expected[] = {{27.69, 13.96, 129.68}, {32.47, 16.77, 99.48}, {65.94, 30.59, 65.67}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(s[i].geometry.cardWidthMm(), expected[i].widthMm, 0.005) << i;
        EXPECT_NEAR(s[i].geometry.cardHeightMm(), expected[i].heightMm, 0.005) << i;
        EXPECT_NEAR(s[i].score, expected[i].score, 0.005) << i;
    }
    // The user's spacing is kept as it is: no automatic spacing for the grid.
    EXPECT_EQ(s[0].geometry.layout().marginPt, PageLayoutSpec().marginPt);
    EXPECT_EQ(s[0].geometry.layout().gapPt, PageLayoutSpec().gapPt);
}

// In large mode every candidate is at least 26 mm wide, at most 80 mm tall and has no more than 8
// columns. Scores never rise down the list, and grids with equal scores keep ascending
// column-then-row order.
TEST(SmartLayout, CandidatesAreUsableGridsBestFirstAndNoneWhenMarginsLeaveNoCard) {
    const std::vector<LayoutSuggestion> all =
        SmartLayout::candidates(PageLayoutSpec(), SmartLayoutMode::large);
    ASSERT_FALSE(all.empty());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_GE(all[i].geometry.cardWidthMm(), 26);
        EXPECT_LE(all[i].geometry.cardHeightMm(), 80);
        EXPECT_LE(all[i].columns, 8);
        if (i > 0) {
            EXPECT_GE(all[i - 1].score, all[i].score);
            // Equal scores keep the order the grids were tried in.
            if (all[i - 1].score == all[i].score) {
                EXPECT_LT(std::pair(all[i - 1].columns, all[i - 1].rows),
                          std::pair(all[i].columns, all[i].rows));
            }
        }
    }
    // A 95 mm margin on each side of A4's 210 mm width leaves 20 mm, less than the 26 mm minimum
    // even for a single column, so neither call returns anything.
    const PageLayoutSpec cramped = PageLayoutSpec().copyWith({.marginPt = 95 * kPointsPerMm});
    EXPECT_TRUE(SmartLayout::candidates(cramped, SmartLayoutMode::maxDensity).empty());
    EXPECT_TRUE(SmartLayout::suggest(cramped).empty());
}

} // namespace
