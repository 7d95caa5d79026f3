#include "ui/theme/color_scheme.h"

#include <algorithm>

namespace tavix::theme {

namespace {

QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

// The generated roles were computed once with the published Material colour utilities
// (SchemeTonalSpot, seed 0xFF0D47A1, contrast 0.0); they are facts of the seed and never change.
ColorScheme makeLight() {
    ColorScheme s;
    s.primary = argb(0xFF475D92);
    s.onPrimary = argb(0xFFFFFFFF);
    s.primaryContainer = argb(0xFFD9E2FF);
    s.onPrimaryContainer = argb(0xFF001945);
    s.secondaryContainer = argb(0xFFDCE2F9);
    s.onSecondaryContainer = argb(0xFF141B2C);
    s.error = argb(0xFFBA1A1A);
    s.onError = argb(0xFFFFFFFF);
    s.errorContainer = argb(0xFFFFDAD6);
    s.onErrorContainer = argb(0xFF410002);
    s.surface = argb(0xFFF4F6FB);
    s.onSurface = argb(0xFF1A1B20);
    s.onSurfaceVariant = argb(0xFF44464F);
    s.outline = argb(0xFF757780);
    s.outlineVariant = argb(0xFFC5C6D0);
    s.inverseSurface = argb(0xFF2F3036);
    s.onInverseSurface = argb(0xFFF1F0F7);
    s.inversePrimary = argb(0xFFB0C6FF);
    s.surfaceContainer = argb(0xFFEEEDF4);
    s.surfaceContainerHigh = argb(0xFFE8E7EF);
    s.surfaceContainerHighest = argb(0xFFE2E2E9);
    s.shadow = argb(0xFF000000);
    s.cardFill = argb(0xFFFFFFFF);
    s.cardShadow = argb(0x14101828);
    s.popupFill = argb(0xFFFFFFFF);
    s.inputFill = argb(0xFFF0F3FA);
    s.chipFill = argb(0xFFE8EDF7);
    s.navigationBarFill = argb(0xFFFFFFFF);
    return s;
}

ColorScheme makeDark() {
    ColorScheme s;
    s.primary = argb(0xFFB0C6FF);
    s.onPrimary = argb(0xFF152E60);
    s.primaryContainer = argb(0xFF2E4578);
    s.onPrimaryContainer = argb(0xFFD9E2FF);
    s.secondaryContainer = argb(0xFF404659);
    s.onSecondaryContainer = argb(0xFFDCE2F9);
    s.error = argb(0xFFFFB4AB);
    s.onError = argb(0xFF690005);
    s.errorContainer = argb(0xFF93000A);
    s.onErrorContainer = argb(0xFFFFDAD6);
    s.surface = argb(0xFF0F1524);
    s.onSurface = argb(0xFFE2E2E9);
    s.onSurfaceVariant = argb(0xFFC5C6D0);
    s.outline = argb(0xFF8F9099);
    s.outlineVariant = argb(0xFF44464F);
    s.inverseSurface = argb(0xFFE2E2E9);
    s.onInverseSurface = argb(0xFF2F3036);
    s.inversePrimary = argb(0xFF475D92);
    s.surfaceContainer = argb(0xFF1E1F25);
    s.surfaceContainerHigh = argb(0xFF282A2F);
    s.surfaceContainerHighest = argb(0xFF33353A);
    s.shadow = argb(0xFF000000);
    s.cardFill = argb(0xFF182036);
    s.cardShadow = argb(0x14101828);
    s.popupFill = argb(0xFF1C2540);
    s.inputFill = argb(0xFF1C2540);
    s.chipFill = argb(0xFF243052);
    s.navigationBarFill = argb(0xFF141B2E);
    return s;
}

} // namespace

const ColorScheme &ColorScheme::light() {
    static const ColorScheme scheme = makeLight();
    return scheme;
}

const ColorScheme &ColorScheme::dark() {
    static const ColorScheme scheme = makeDark();
    return scheme;
}

QColor withAlpha(const QColor &color, qreal alpha) {
    QColor result = color;
    result.setAlphaF(float(qBound<qreal>(0, alpha, 1)));
    return result;
}

} // namespace tavix::theme

namespace tavix::theme {

ColorScheme ColorScheme::blend(const ColorScheme &from, const ColorScheme &to, qreal t) {
    static constexpr QColor ColorScheme::*roles[] = {
        &ColorScheme::primary,
        &ColorScheme::onPrimary,
        &ColorScheme::primaryContainer,
        &ColorScheme::onPrimaryContainer,
        &ColorScheme::secondaryContainer,
        &ColorScheme::onSecondaryContainer,
        &ColorScheme::error,
        &ColorScheme::onError,
        &ColorScheme::errorContainer,
        &ColorScheme::onErrorContainer,
        &ColorScheme::surface,
        &ColorScheme::onSurface,
        &ColorScheme::onSurfaceVariant,
        &ColorScheme::outline,
        &ColorScheme::outlineVariant,
        &ColorScheme::inverseSurface,
        &ColorScheme::onInverseSurface,
        &ColorScheme::inversePrimary,
        &ColorScheme::surfaceContainer,
        &ColorScheme::surfaceContainerHigh,
        &ColorScheme::surfaceContainerHighest,
        &ColorScheme::shadow,
        &ColorScheme::cardFill,
        &ColorScheme::cardShadow,
        &ColorScheme::popupFill,
        &ColorScheme::inputFill,
        &ColorScheme::chipFill,
        &ColorScheme::navigationBarFill,
    };
    static_assert(sizeof(roles) / sizeof(roles[0]) * sizeof(QColor) == sizeof(ColorScheme),
                  "every colour role takes part in the blend");
    t = std::clamp(t, 0.0, 1.0);
    const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    ColorScheme result = to;
    for (QColor ColorScheme::*role : roles) {
        const QColor a = (from.*role).toRgb();
        const QColor b = (to.*role).toRgb();
        result.*role = QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                                        mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
    }
    return result;
}

} // namespace tavix::theme
