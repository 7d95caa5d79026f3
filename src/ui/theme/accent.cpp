#include "ui/theme/accent.h"

#include "ui/theme/color_scheme.h"

namespace tavix::theme {

QColor readableAccent(const QColor &color, bool dark) {
    if (!dark) {
        return color;
    }
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    float alpha = 0;
    color.getHslF(&hue, &saturation, &lightness, &alpha);
    if (saturation < 0.06F) {
        return color;
    }
    const float lifted = lightness + 0.4F * (1.0F - lightness);
    float target = lifted;
    if (lifted > 0.82F) {
        target = lightness > 0.82F ? lightness : 0.82F;
    }
    return QColor::fromHslF(hue, saturation, target, alpha);
}

QColor tonalBorder(const QColor &color, bool dark) {
    return withAlpha(color, dark ? 0.34 : 0.22);
}

QColor tonalSurface(const QColor &color, bool dark) {
    return withAlpha(color, dark ? 0.16 : 0.09);
}

QColor statusColor(Status status, bool dark, bool onInverse) {
    const bool darkVariant = dark != onInverse;
    switch (status) {
    case Status::Danger:
        return QColor::fromRgba(darkVariant ? 0xFFE8857C : 0xFFA6342C);
    case Status::Success:
        return QColor::fromRgba(darkVariant ? 0xFF5FC49A : 0xFF27714F);
    case Status::Warning:
        return QColor::fromRgba(darkVariant ? 0xFFE0A94A : 0xFF9A6410);
    case Status::Info:
        return QColor::fromRgba(darkVariant ? 0xFF7FB2EA : 0xFF2A62A8);
    }
    return {};
}

} // namespace tavix::theme
