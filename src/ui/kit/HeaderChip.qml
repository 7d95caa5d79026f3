import QtQuick
import Tavix.Theme

// A capsule chip for a header: a live dot or an icon, then the label, in white.
PressableScale {
    id: chip
    property string label
    property string iconName: "info"
    property bool live: false
    property color fill: Qt.rgba(1, 1, 1, 0.18)
    tapAction: null

    implicitWidth: row.implicitWidth + 16
    implicitHeight: Math.max(26, row.implicitHeight + 10)

    Rectangle {
        width: chip.width
        height: chip.height
        radius: height / 2
        color: chip.fill
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.28)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 5
            PulseDot {
                visible: chip.live
                size: 7
                color: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                visible: !chip.live
                name: chip.iconName
                size: 13
                color: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                text: chip.label
                textStyle: Theme.textStyle(11.5, 1.3, 700, "white")
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
