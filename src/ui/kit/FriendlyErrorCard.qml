import QtQuick
import QtQuick.Layouts
import Tavix.Theme

// What takes the place of a part of a screen that failed to build: a small card, right to left
// whatever its surroundings, with an error icon and the one text that asks to reopen the screen.
Rectangle {
    id: card
    objectName: "friendlyErrorCard"
    readonly property string text: "تعذّر عرض هذا الجزء. أعد فتح الشاشة، وإن تكررت المشكلة تواصل مع الدعم."

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    implicitWidth: Math.min(row.implicitWidth, 420) + 32
    implicitHeight: row.implicitHeight + 24
    radius: 16
    color: "#FFEBEE"
    border.width: 1
    border.color: "#EF9A9A"

    RowLayout {
        id: row
        x: 16
        y: 12
        width: card.width - 32
        spacing: 8
        Icon {
            Layout.alignment: Qt.AlignTop
            name: "error_outline"
            size: 20
            color: "#D32F2F"
        }
        Text {
            objectName: "friendlyErrorText"
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            text: card.text
            font.family: "AppFont"
            font.pixelSize: 13
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.4
            color: "#B71C1C"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
        }
    }
}
