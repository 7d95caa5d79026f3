import QtQuick
import Tavix.Theme

// One line of the card model's text, laid out at four times its size (the model writes its rich
// text that way, see card_live_preview.cpp) and scaled down to the width it is given, never up.
Item {
    id: fit
    property string text
    property real availableWidth: width
    // Qt.AlignHCenter, or Qt.AlignRight for the start side of the right-to-left card.
    property int alignment: Qt.AlignHCenter
    // Plain text in one colour and size (already at four times), else the model's rich text.
    property bool plain: false
    property real pixelSize: 40
    property color color: "black"
    property bool bold: false
    property real letterSpacing: 0
    readonly property real oversample: 4
    readonly property real fitScale: label.implicitWidth > 0
        ? Math.min(1 / oversample, Math.max(0, availableWidth) / label.implicitWidth) : 1 / oversample
    implicitWidth: label.implicitWidth * fitScale
    implicitHeight: label.implicitHeight * fitScale

    Text {
        id: label
        textFormat: fit.plain ? Text.PlainText : Text.RichText
        text: fit.text
        font.family: Theme.fontFamily
        font.pixelSize: Math.max(1, fit.pixelSize)
        font.bold: fit.bold
        font.letterSpacing: fit.letterSpacing
        color: fit.color
        wrapMode: Text.NoWrap
        scale: fit.fitScale
        transformOrigin: Item.TopLeft
        x: fit.alignment === Qt.AlignRight ? fit.width - implicitWidth * fit.fitScale
           : (fit.alignment === Qt.AlignLeft ? 0 : (fit.width - implicitWidth * fit.fitScale) / 2)
        y: (fit.height - implicitHeight * fit.fitScale) / 2
    }
}
