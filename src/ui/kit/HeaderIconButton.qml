import QtQuick
import QtQuick.Controls
import Tavix.Theme

// An icon button for a header: at least 44 × 44, white on white at 0.16; disabled without an action.
ToolButton {
    id: button
    property var pressAction: null
    property string tooltip: ""
    iconSize: 18
    iconColor: "white"
    enabled: typeof pressAction === "function"
    onClicked: pressAction()
    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.text: tooltip
    Accessible.name: tooltip
    background: Rectangle {
        implicitWidth: 44
        implicitHeight: 44
        radius: 14
        color: Qt.rgba(1, 1, 1, button.down ? 0.26 : button.hovered ? 0.21 : 0.16)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.2)
    }
}
