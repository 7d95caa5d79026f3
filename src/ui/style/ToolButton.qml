import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

// An icon button: at least 44 × 44, the icon faded when disabled.
T.ToolButton {
    id: control
    property string iconName: ""
    property real iconSize: 22
    property color iconColor: Theme.onSurface

    implicitWidth: Math.max(44, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitContentHeight + topPadding + bottomPadding)
    padding: 10
    font: Theme.textStyle(13, 1.25, 700).font
    ToolTip.delay: 400

    contentItem: Item {
        implicitWidth: control.iconName !== "" ? control.iconSize : label.implicitWidth
        implicitHeight: control.iconName !== "" ? control.iconSize : label.implicitHeight
        Icon {
            anchors.centerIn: parent
            visible: control.iconName !== ""
            name: control.iconName
            size: control.iconSize
            color: control.enabled ? control.iconColor : Theme.faded
        }
        Text {
            id: label
            anchors.centerIn: parent
            visible: control.iconName === ""
            text: control.text
            font: control.font
            color: control.enabled ? control.iconColor : Theme.faded
        }
    }

    background: Rectangle {
        implicitWidth: 44
        implicitHeight: 44
        radius: width / 2
        color: control.iconColor
        opacity: control.down ? 0.12 : control.hovered ? 0.08 : 0
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.primary
    }
}
