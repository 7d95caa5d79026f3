import QtQuick
import QtQuick.Controls

// Shown where the root gates will sit.
Item {
    id: placeholder
    property real textScale: 1

    Column {
        anchors.centerIn: parent
        spacing: 12

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "تافكس برو"
            font.family: "Noto Sans Arabic"
            font.pixelSize: 32 * placeholder.textScale
            font.bold: true
            color: "#1B2B48"
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "جارٍ تحضير التطبيق…"
            font.family: "Noto Sans Arabic"
            font.pixelSize: 16 * placeholder.textScale
            color: "#44546F"
        }
    }
}
