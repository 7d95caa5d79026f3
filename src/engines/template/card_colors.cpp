/*
 * Small colour arithmetic on packed ARGB values for card designs: channel mixing and the choice of
 * a gradient's second colour.
 */
#include "engines/template/card_colors.h"

#include <algorithm>
#include <cmath>

namespace tavix::templates {

namespace {
int channel(Argb color, int shift) { return int((color >> shift) & 0xFF); }
} // namespace

Argb mixArgb(Argb a, Argb b, double t) {
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    Argb result = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double mixed = channel(a, shift) + (channel(b, shift) - channel(a, shift)) * t;
        // Each channel is rounded, then clamped: mixing 0 with 255 at 0.5 gives 127.5, so 128.
        result |= Argb(std::clamp(int(std::round(mixed)), 0, 255)) << shift;
    }
    return result;
}

Argb lightenArgb(Argb color, double t) { return mixArgb(color, 0xFFFFFFFFu, t); }

Argb darkenArgb(Argb color) { return mixArgb(color, 0xFF000000u, 0.18); }

std::optional<Argb> resolvedGradientTo(std::optional<Argb> gradientTo, Argb background, Argb defaultBackground) {
    if (!gradientTo) {
        return std::nullopt;
    }
    if (background == defaultBackground) {
        return gradientTo;
    }
    const double luma =
        0.299 * channel(background, 16) + 0.587 * channel(background, 8) + 0.114 * channel(background, 0);
    // This is perceived brightness with weights 0.299, 0.587 and 0.114. White (255) is darkened,
    // and black (0) is lightened by 0.28 to 71 per channel.
    return luma >= 140 ? darkenArgb(background) : lightenArgb(background, 0.28);
}

} // namespace tavix::templates
