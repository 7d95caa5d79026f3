import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit

// A saved design: a tap applies it, its close mark deletes it.
Rectangle {
    id: chip
    property string name
    property color accent: Theme.primary
    signal apply()
    signal remove()

    implicitWidth: row.implicitWidth + 16
    implicitHeight: Math.max(32, row.implicitHeight + 10)
    radius: 10
    color: hover.hovered ? Theme.alpha(accent, 0.12) : Theme.chipFill
    border.width: 1
    border.color: Theme.alpha(Theme.outline, 0.35)
    Accessible.role: Accessible.Button
    Accessible.name: name
    ToolTip.visible: hover.hovered
    ToolTip.text: "اضغط للتطبيق • × للحذف"
    ToolTip.delay: 500
    HoverHandler { id: hover }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: chip.apply() }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Icon { name: "style"; size: 16; color: chip.accent; anchors.verticalCenter: parent.verticalCenter }
        AppText {
            text: chip.name
            textStyle: Theme.chipLabelStyle(Theme.onSurface, false)
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            objectName: "presetDelete"
            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: "حذف"
            Icon { anchors.centerIn: parent; name: "close"; size: 16; color: Theme.onSurfaceVariant }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: chip.remove() }
        }
    }
}
