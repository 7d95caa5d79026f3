/*
 * Checks how a per-element tweak, a move in millimetres plus a font scale, becomes a move in
 * points on a card. offsetPt converts at 72/25.4 points per millimetre and holds each axis within
 * 45% of the card's width or height, reporting when it had to. copyWith holds stored values to the
 * reader's limits, and previewOffset multiplies the held offset by previewScale.
 */
#include "engines/template/card_element_tweak.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace tavix::templates;

namespace {

// 20 mm is 56.69 pt, over the 45 allowed on a 100 pt width, so dx becomes 45; -20 mm on a 20 pt
// height stops at -9. A zero or NaN size gives no move at all, and clamped is then set only when
// some move was asked for.
TEST(CardElementTweak, OffsetsAreLimitedTo45PercentOfTheCard) {
    const struct {
        CardElementTweak tweak;
        double width, height;
        CardOffset offset;
    } cases[] = {
        {{20, 0, 1}, 100, 40, {45, 0, true}},
        {{0, 5, 1}, 100, 100, {0, 5 * 72 / 25.4, false}},
        {{-20, -20, 1}, 1000, 20, {-20 * 72 / 25.4, -9, true}},
        {{3, 3, 1}, 0, 0, {0, 0, true}},
        {{0, 0, 1}, 0, 0, {0, 0, false}},
        {{3, 0, 1}, std::nan(""), 50, {0, 0, true}},
    };
    for (const auto &c : cases) {
        const CardOffset o = c.tweak.offsetPt(c.width, c.height);
        EXPECT_DOUBLE_EQ(o.dx, c.offset.dx) << c.tweak.toString().toStdString();
        EXPECT_DOUBLE_EQ(o.dy, c.offset.dy) << c.tweak.toString().toStdString();
        EXPECT_EQ(o.clamped, c.offset.clamped) << c.tweak.toString().toStdString();
    }
}

TEST(CardElementTweak, CopiesPassTheReaderLimitsAndSizesScaleWithinRange) {
    // copyWith limits dx to 25 mm and turns a NaN scale into 1. A scale of 9 comes back as 2.5,
    // and fontSize uses the scale held to the same range, so a scale of 4 on size 10 gives 25.
    const CardElementTweak t = CardElementTweak().copyWith({.dxMm = 30, .fontScale = std::nan("")});
    EXPECT_EQ(t, (CardElementTweak{25, 0, 1}));
    EXPECT_EQ((CardElementTweak{0, 0, 9}).copyWith({}).fontScale, 2.5);
    EXPECT_EQ((CardElementTweak{0, 0, 0.5}).fontSize(10), 5);
    EXPECT_EQ((CardElementTweak{0, 0, 4}).fontSize(10), 25);
    EXPECT_EQ((CardElementTweak{1.5, -2, 1.2}).toString(), u"CardElementTweak(dx: 1.5, dy: -2.0, fs: 1.2)"_s);
    EXPECT_EQ((CardOffset{45, 0, true}).toString(), u"CardOffset(45.0, 0.0, clamped)"_s);
    EXPECT_EQ(qHash(CardElementTweak{1, 2, 1}), qHash(CardElementTweak{1, 2, 1}));
}

TEST(CardElementTweak, PreviewScalesOffsetsToThePreviewWidth) {
    // A card width of 0 or a preview width of -1 leaves the scale at 1; otherwise it is preview
    // width over card width. So the 45 pt limit of a 100 pt card shows as 90 in a 200 pt preview,
    // still marked clamped.
    EXPECT_EQ(previewScale(0, 200), 1);
    EXPECT_EQ(previewScale(100, -1), 1);
    EXPECT_EQ(previewScale(100, 200), 2);
    const CardOffset o = previewOffset({20, 0, 1}, 100, 40, 200);
    EXPECT_EQ(o, (CardOffset{90, 0, true}));
}

} // namespace
