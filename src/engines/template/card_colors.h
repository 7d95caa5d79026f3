#pragma once

#include "engines/template/card_style.h"

#include <QColor>

#include <optional>

namespace tavix::templates {

// The colour an ARGB card colour is drawn in, alpha included.
inline QColor argbColor(Argb argb) { return QColor::fromRgba(argb); }

// Mixes the red, green and blue of `a` toward `b` by `t` (limited to 0..1; not a finite number
// counts as 0), rounding half away from zero; the result is opaque.
Argb mixArgb(Argb a, Argb b, double t);
// Toward white by `t`.
Argb lightenArgb(Argb color, double t);
// Slightly toward black.
Argb darkenArgb(Argb color);

// The second colour of a design's background gradient: none without a gradient colour; the
// design's own colour while the card keeps the design's default background; else a darker
// shade of a light background or a lighter shade of a dark one.
std::optional<Argb> resolvedGradientTo(std::optional<Argb> gradientTo, Argb background, Argb defaultBackground);

} // namespace tavix::templates
