import QtQuick
import Tavix.Theme

// A translucent tile for content on a header: white at 0.17, radius 14, at least 44 high.
PressableScale {
    id: tile
    default property alias body: inner.data
    property real inset: 12
    implicitWidth: inner.childrenRect.width + 2 * inset
    implicitHeight: Math.max(44, inner.childrenRect.height + 2 * inset)

    Rectangle {
        width: tile.width
        height: tile.height
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.17)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.24)
        Item {
            id: inner
            anchors.fill: parent
            anchors.margins: tile.inset
        }
    }
}
