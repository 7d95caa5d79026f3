#pragma once

#include <QColor>

namespace tavix::theme {

// The colour roles of one brightness of the application's theme: the Material 3 tonal-spot
// scheme generated from the seed #0D47A1 at standard contrast, with its surface replaced by the
// fixed page colour, and the fixed fills that the controls draw.
struct ColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor shadow;

    // Fixed fills, the same for every seed.
    QColor cardFill;
    QColor cardShadow;
    QColor popupFill;
    QColor inputFill;
    QColor chipFill;
    QColor navigationBarFill;

    static const ColorScheme &light();
    static const ColorScheme &dark();
    static const ColorScheme &forBrightness(bool dark) { return dark ? ColorScheme::dark() : light(); }
    // Every role `t` (0…1) of the way from `from` to `to`, channel by channel, alpha included.
    static ColorScheme blend(const ColorScheme &from, const ColorScheme &to, qreal t);
};

// `color` with its opacity set to `alpha` (0…1).
QColor withAlpha(const QColor &color, qreal alpha);

} // namespace tavix::theme
