import QtQuick
import Tavix.Theme

// A text in one of the theme's text styles; its own colour wins over the style's.
Text {
    id: label
    property var textStyle: Theme.bodyMedium

    font: textStyle.font
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.round(textStyle.linePixels)
    color: textStyle.hasColor ? textStyle.color : Theme.onSurface
    wrapMode: Text.Wrap
    elide: Text.ElideRight
    textFormat: Text.PlainText
}
