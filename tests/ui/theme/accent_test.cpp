/*
 * Tests the theme's colour helpers: readableAccent, statusColor, the tonal border and surface
 * opacities, the two built-in colour schemes, and how DesktopAppearance reads raw portal values.
 * Expected colours are exact ARGB values compared through rgba(), so any palette change fails here
 * as an exact mismatch rather than within a tolerance. Lightness and alpha checks use small
 * tolerances because HSL round-trips through QColor are not exact.
 */
#include "ui/theme/accent.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/desktop_appearance.h"

#include <QDBusVariant>
#include <gtest/gtest.h>

using namespace tavix::theme;

namespace {

// Fixes hue at 0.6 and saturation at 0.6 by default, so cases differ only in lightness or, when
// given, saturation.
QColor hsl(float lightness, float saturation = 0.6F) {
    return QColor::fromHslF(0.6F, saturation, lightness);
}

} // namespace

TEST(ReadableAccent, LightensOnlySaturatedColoursInTheDarkTheme) {
    struct Case {
        const char *name;
        QColor input;
        float expectedLightness;
    };
    // In the dark theme a saturated colour at 0.3 is lifted to 0.58, one at 0.75 is lifted only to
    // the cap of 0.82, and 0.9 is left as is; low saturation (0.05, or a pure grey) keeps its
    // lightness.
    const Case cases[] = {
        {"lightness 0.3 rises to 0.58", hsl(0.3F), 0.58F},
        {"lightness 0.75 is capped at 0.82", hsl(0.75F), 0.82F},
        {"lightness 0.9 is never darkened", hsl(0.9F), 0.9F},
        {"a near-grey stays", hsl(0.3F, 0.05F), 0.3F},
        {"a pure grey stays", QColor::fromRgb(0x4D, 0x4D, 0x4D),
         float(QColor::fromRgb(0x4D, 0x4D, 0x4D).lightnessF())},
    };
    // For every case saturation must stay within 0.01 of the input, and with dark false the colour
    // comes back unchanged.
    for (const Case &c : cases) {
        const QColor out = readableAccent(c.input, /*dark=*/true);
        EXPECT_NEAR(out.lightnessF(), c.expectedLightness, 0.005) << c.name;
        EXPECT_NEAR(out.hslSaturationF(), c.input.hslSaturationF(), 0.01) << c.name;
        EXPECT_EQ(readableAccent(c.input, /*dark=*/false), c.input) << c.name;
    }
}

TEST(ReadableAccent, KeepsOpacity) {
    QColor translucent = hsl(0.3F);
    translucent.setAlphaF(0.5F);
    // Alpha 0.5 must survive the lightness change.
    EXPECT_NEAR(readableAccent(translucent, true).alphaF(), 0.5, 0.01);
}

TEST(StatusPalette, PicksTheVariantOfTheSurfaceItIsDrawnOn) {
    // Danger uses a different colour on light and dark surfaces; the next lines check that
    // onInverse swaps the two.
    EXPECT_EQ(statusColor(Status::Danger, /*dark=*/false).rgba(), 0xFFA6342Cu);
    EXPECT_EQ(statusColor(Status::Danger, /*dark=*/true).rgba(), 0xFFE8857Cu);
    // On the inverse surface (the snack bar) the choice turns round.
    EXPECT_EQ(statusColor(Status::Danger, false, /*onInverse=*/true).rgba(), 0xFFE8857Cu);
    EXPECT_EQ(statusColor(Status::Danger, true, /*onInverse=*/true).rgba(), 0xFFA6342Cu);
    EXPECT_EQ(statusColor(Status::Success, true).rgba(), 0xFF5FC49Au);
    EXPECT_EQ(statusColor(Status::Warning, false).rgba(), 0xFF9A6410u);
    EXPECT_EQ(statusColor(Status::Info, true).rgba(), 0xFF7FB2EAu);
}

TEST(TonalColours, UseTheBrightnessOpacity) {
    const QColor c = QColor::fromRgb(0x27, 0x71, 0x4F);
    // Dark surfaces use higher opacity: border 0.34 against 0.22, surface 0.16 against 0.09.
    EXPECT_NEAR(tonalBorder(c, true).alphaF(), 0.34, 0.005);
    EXPECT_NEAR(tonalBorder(c, false).alphaF(), 0.22, 0.005);
    EXPECT_NEAR(tonalSurface(c, true).alphaF(), 0.16, 0.005);
    EXPECT_NEAR(tonalSurface(c, false).alphaF(), 0.09, 0.005);
}

// Roles of the tonal-spot scheme for the seed #0D47A1 as the Material colour utilities give them,
// and the fixed colours that replace or join them.
TEST(ColorScheme, HoldsTheSeedRolesAndTheFixedColours) {
    // Both schemes come from static accessors returning references, so the same objects are read
    // each time.
    const ColorScheme &light = ColorScheme::light();
    const ColorScheme &dark = ColorScheme::dark();
    EXPECT_EQ(light.primary.rgba(), 0xFF475D92u);
    EXPECT_EQ(dark.primary.rgba(), 0xFFB0C6FFu);
    EXPECT_EQ(light.onSurfaceVariant.rgba(), 0xFF44464Fu);
    EXPECT_EQ(dark.outline.rgba(), 0xFF8F9099u);
    // The light scheme's inversePrimary must equal the dark scheme's primary.
    EXPECT_EQ(light.inversePrimary.rgba(), dark.primary.rgba());
    EXPECT_EQ(light.error.rgba(), 0xFFBA1A1Au);
    EXPECT_EQ(dark.surfaceContainerHighest.rgba(), 0xFF33353Au);
    EXPECT_EQ(light.surface.rgba(), 0xFFF4F6FBu);
    EXPECT_EQ(dark.surface.rgba(), 0xFF0F1524u);
    EXPECT_EQ(dark.cardFill.rgba(), 0xFF182036u);
    EXPECT_EQ(light.cardShadow.rgba(), 0x14101828u);
    EXPECT_EQ(dark.navigationBarFill.rgba(), 0xFF141B2Eu);
}

TEST(DesktopAppearance, ReadsThePortalValues) {
    // Among the values tried, only an unsigned 1 means dark; 0, 2 and an empty variant all read as
    // not dark.
    EXPECT_TRUE(DesktopAppearance::colorSchemeIsDark(QVariant::fromValue(1u)));
    EXPECT_FALSE(DesktopAppearance::colorSchemeIsDark(QVariant::fromValue(0u)));
    EXPECT_FALSE(DesktopAppearance::colorSchemeIsDark(QVariant::fromValue(2u)));
    EXPECT_FALSE(DesktopAppearance::colorSchemeIsDark(QVariant()));
    // Older portals wrap the value in a second variant.
    EXPECT_TRUE(
        DesktopAppearance::colorSchemeIsDark(QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)))));
    // The animations flag is inverted: false means reduced motion, while true and an empty variant
    // mean not reduced.
    EXPECT_TRUE(DesktopAppearance::animationsMeanReduced(QVariant(false)));
    EXPECT_FALSE(DesktopAppearance::animationsMeanReduced(QVariant(true)));
    EXPECT_FALSE(DesktopAppearance::animationsMeanReduced(QVariant()));
}
