import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme

// A tile that opens to show its content; the arrow is primary while open.
ColumnLayout {
    id: tile
    property string title
    property string subtitle: ""
    property string iconName: ""
    property bool expanded: false
    default property alias content: body.data
    spacing: 0

    ItemDelegate {
        Layout.fillWidth: true
        text: tile.title
        subtitle: tile.subtitle
        iconName: tile.iconName
        onClicked: tile.expanded = !tile.expanded
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: 14
            name: tile.expanded ? "expand_less" : "expand_more"
            size: 22
            color: tile.expanded ? Theme.primary : Theme.onSurfaceVariant
        }
    }
    Item {
        id: body
        visible: tile.expanded
        Layout.fillWidth: true
        implicitHeight: childrenRect.height
    }
}
