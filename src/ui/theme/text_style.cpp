#include "ui/theme/text_style.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavix::theme {

namespace {

// Text sizes are logical pixels; QFont takes fractional sizes only in points, which Qt turns
// back into pixels with the screen's logical resolution.
qreal pointsPerPixel() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return 72.0 / (dpi > 0 ? dpi : 96.0);
}

struct RoleSpec {
    qreal size;
    int weight;
    qreal lineHeight;
};

RoleSpec specOf(TextRole role) {
    switch (role) {
    case TextRole::DisplaySmall:
        return {28, 700, 1.2};
    case TextRole::HeadlineMedium:
        return {23, 700, 1.22};
    case TextRole::HeadlineSmall:
        return {20, 700, 1.25};
    case TextRole::TitleLarge:
        return {17.5, 700, 1.3};
    case TextRole::TitleMedium:
        return {14.5, 700, 1.35};
    case TextRole::TitleSmall:
        return {13, 700, 1.35};
    case TextRole::BodyLarge:
        return {14, 500, 1.45};
    case TextRole::BodyMedium:
        return {13, 500, 1.42};
    case TextRole::BodySmall:
        return {11.5, 500, 1.35};
    case TextRole::LabelLarge:
        return {12.5, 700, 1.25};
    case TextRole::LabelMedium:
        return {11.5, 600, 1.25};
    case TextRole::LabelSmall:
        return {11, 600, 1.25};
    }
    return {14, 500, 1.4};
}

} // namespace

TextStyle makeTextStyle(qreal size, qreal lineHeight, std::optional<int> weight, QColor color, qreal scale) {
    TextStyle style;
    style.size = size * scale;
    style.lineHeight = lineHeight;
    style.color = color;
    style.font.setFamilies({QString::fromLatin1(appFontFamily), QString::fromLatin1(appSymbolsFamily)});
    style.font.setPointSizeF(style.size * pointsPerPixel());
    style.font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    if (weight) {
        style.font.setWeight(QFont::Weight(*weight));
    }
    return style;
}

TextStyle textRole(TextRole role, qreal scale) {
    const RoleSpec spec = specOf(role);
    return makeTextStyle(spec.size, spec.lineHeight, spec.weight, {}, scale);
}

} // namespace tavix::theme
