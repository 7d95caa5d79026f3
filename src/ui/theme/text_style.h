#pragma once

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavix::theme {

// The family every text of the application asks for, and its fallback for symbols. Both are
// names of our own, mapped onto the packaged font files (see app_fonts.h).
inline constexpr auto appFontFamily = "AppFont";
inline constexpr auto appSymbolsFamily = "AppSymbols";

// One text style: the font (family, size, weight), the line height as a multiple of the size
// and, when it has one, its own colour.
struct TextStyle {
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    Q_PROPERTY(QFont font MEMBER font)
    Q_PROPERTY(qreal pixelSize READ pixelSize)
    Q_PROPERTY(qreal lineHeight MEMBER lineHeight)
    Q_PROPERTY(qreal linePixels READ linePixels)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(bool hasColor READ hasColor)
public:
    QFont font;
    qreal size = 14;
    qreal lineHeight = 1.2;
    QColor color;

    qreal pixelSize() const { return size; }
    qreal linePixels() const { return size * lineHeight; }
    bool hasColor() const { return color.isValid(); }
    bool operator==(const TextStyle &other) const = default;
};

// The one factory of text styles: size in logical pixels, line height as a multiple of it,
// weight as the CSS number (400, 500, 600, 700) or none to inherit, optional colour; family
// "AppFont" with the fallback "AppSymbols", no letter spacing. `scale` is the frame's text scale.
TextStyle makeTextStyle(qreal size, qreal lineHeight, std::optional<int> weight = std::nullopt,
                        QColor color = {}, qreal scale = 1.0);

// The text roles of the theme.
enum class TextRole {
    DisplaySmall,
    HeadlineMedium,
    HeadlineSmall,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    BodyLarge,
    BodyMedium,
    BodySmall,
    LabelLarge,
    LabelMedium,
    LabelSmall,
};

TextStyle textRole(TextRole role, qreal scale = 1.0);

} // namespace tavix::theme

Q_DECLARE_METATYPE(tavix::theme::TextStyle)
