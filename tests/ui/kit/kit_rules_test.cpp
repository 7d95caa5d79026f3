/*
 * Checks the kit's layout and text rule functions directly with value tables and boundary pairs,
 * without building any QML. The EmptyState boundary and the skeleton fractions match what
 * kit_controls_test expects from the built controls.
 */
#include "ui/kit/kit_rules.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tavix::ui_kit;

// 611 is one column and 612 two; there are never more than two columns or more than there are
// children, zero children give 0, and even width 0 gives 1.
TEST(WideColumns, ColumnCountFollowsWidthAndChildren) {
    struct Case {
        double width;
        int children;
        int columns;
    };
    const Case cases[] = {
        {611, 2, 1},  {612, 2, 2}, {2000, 2, 2}, {2000, 1, 1},
        {2000, 5, 2}, {100, 3, 1}, {0, 3, 1},    {2000, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(wideColumnCount(c.width, c.children), c.columns)
            << c.width << " wide, " << c.children << " children";
    }
}

TEST(LayoutThresholds, StatTileAndEmptyState) {
    EXPECT_TRUE(statTileStacked(131));
    EXPECT_FALSE(statTileStacked(132));
    EXPECT_TRUE(emptyStateCompact(169));
    EXPECT_FALSE(emptyStateCompact(170));
    // An unbounded height is never compact.
    EXPECT_FALSE(emptyStateCompact(std::numeric_limits<double>::infinity()));
}

// With no decimals given, 12.5 gets two digits and 12.0 none; -2.5 rounds to -3, and 999.5 carries
// into a new thousands group.
TEST(AnimatedCount, DecimalsAndText) {
    struct Case {
        double target;
        std::optional<int> decimals;
        const char *text;
    };
    const Case cases[] = {
        {1234, std::nullopt, "1,234"},
        {12.5, std::nullopt, "12.50"},
        {12.0, std::nullopt, "12"},
        {1234567.4, 0, "1,234,567"},
        {12.345, 2, "12.35"},
        {7.004, 2, "7"},
        {-2.5, 0, "-3"},
        {999.5, 0, "1,000"},
        {1000.25, 1, "1,000.30"},
    };
    for (const Case &c : cases) {
        // The decimal count is resolved first, then used to format; the third argument is a
        // suffix, empty here.
        const int d = countDecimals(c.target, c.decimals);
        EXPECT_EQ(countText(c.target, d, {}), QString::fromUtf8(c.text)) << c.target;
    }
    EXPECT_EQ(countText(20, 0, QStringLiteral(" ج")), QStringLiteral("20 ج"));
}

TEST(Motion, EntranceDelayHoldsTheIndex) {
    EXPECT_EQ(entranceDelayMs(0), 0);
    EXPECT_EQ(entranceDelayMs(3), 165);
    EXPECT_EQ(entranceDelayMs(20), 660);
    // A negative index gets no delay.
    EXPECT_EQ(entranceDelayMs(-3), 0);
}

TEST(Progress, ValueAndLine) {
    EXPECT_EQ(clampProgress(1.7), 1.0);
    EXPECT_EQ(clampProgress(-0.2), 0.0);
    EXPECT_EQ(clampProgress(0.456), 0.456);
    // 0.456 is shown rounded to 46%, followed by a dash and the label.
    EXPECT_EQ(progressLine(0.456, QStringLiteral("جارٍ الحفظ")), QStringLiteral("46% — جارٍ الحفظ"));
    EXPECT_EQ(progressLine(0, QStringLiteral("x")), QStringLiteral("0% — x"));
}

TEST(Skeleton, RowsAlternateTheirLineWidths) {
    // Only the row's parity picks the fractions.
    EXPECT_EQ(skeletonLineFractions(0), (QList<double>{0.55, 0.8}));
    EXPECT_EQ(skeletonLineFractions(1), (QList<double>{0.4, 0.7}));
    EXPECT_EQ(skeletonLineFractions(2), (QList<double>{0.55, 0.8}));
}

TEST(Snack, DurationsByKind) {
    EXPECT_EQ(snackDurationMs(SnackKind::Info), 3500);
    EXPECT_EQ(snackDurationMs(SnackKind::Success), 3500);
    // Error snacks stay longer than info and success snacks.
    EXPECT_EQ(snackDurationMs(SnackKind::Error), 5000);
    EXPECT_EQ(snackMaxLines, 4);
}
