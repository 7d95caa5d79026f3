import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

T.MenuItem {
    id: control
    property string iconName: ""
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitContentHeight + topPadding + bottomPadding)
    padding: 10
    leftPadding: 14
    rightPadding: 14
    spacing: 10
    font: Theme.textStyle(13, 1.35, 600).font

    contentItem: Row {
        spacing: control.spacing
        Icon {
            visible: control.iconName !== ""
            name: control.iconName
            size: 20
            color: control.enabled ? Theme.onSurfaceVariant : Theme.faded
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: control.text
            font: control.font
            color: control.enabled ? Theme.onSurface : Theme.faded
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 10
        color: Theme.onSurface
        opacity: control.down ? 0.12 : control.highlighted || control.hovered ? 0.07 : 0
    }
}
