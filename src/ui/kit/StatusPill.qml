import QtQuick
import Tavix.Theme

// The small status label: a capsule tinted with the colour, a live dot or an icon, the text.
Rectangle {
    id: pill
    property string text
    property color statusColor: Theme.info()
    property string iconName: ""
    property bool live: false
    readonly property color accent: Theme.readableAccent(statusColor)

    implicitWidth: row.implicitWidth + 16
    implicitHeight: Math.max(24, row.implicitHeight + 8)
    radius: height / 2
    color: Theme.alpha(accent, 0.16)
    border.width: 1
    border.color: Theme.alpha(accent, 0.28)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        PulseDot {
            visible: pill.live
            size: 9
            color: pill.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Icon {
            visible: !pill.live && pill.iconName !== ""
            name: pill.iconName
            size: 13
            color: pill.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        // The text's one-line width is measured apart: a wrapped text's own implicit width moves
        // with its width, so a width bound to it never settles.
        Text {
            id: oneLine
            visible: false
            text: pill.text
            font: label.font
            textFormat: Text.PlainText
        }
        AppText {
            id: label
            width: Math.min(Math.ceil(oneLine.implicitWidth),
                            Math.max(40, pill.parent ? pill.parent.width - 40 : Math.ceil(oneLine.implicitWidth)))
            text: pill.text
            textStyle: Theme.textStyle(11.5, 1.25, 700, pill.accent)
            maximumLineCount: 3
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
