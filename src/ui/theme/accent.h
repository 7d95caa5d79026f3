#pragma once

#include <QColor>

namespace tavix::theme {

// Keeps an accent colour readable on the theme's surfaces: unchanged in the light theme and for
// near-greys; in the dark theme lightened towards white (never darkened, at most to 0.82).
QColor readableAccent(const QColor &color, bool dark);

// The border and the fill of a box tinted with `color`.
QColor tonalBorder(const QColor &color, bool dark);
QColor tonalSurface(const QColor &color, bool dark);

// The status palette, each colour in a variant for light and one for dark surfaces.
enum class Status { Danger, Success, Warning, Info };

// The variant for the current theme; `onInverse` picks the other one, for content drawn on the
// inverse surface.
QColor statusColor(Status status, bool dark, bool onInverse = false);

} // namespace tavix::theme
