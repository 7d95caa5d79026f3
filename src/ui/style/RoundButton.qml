import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

// The floating action button: radius 14, elevation 3 (4 focused or hovered, 6 pressed); with a
// text it is the extended form, label 13/1.25/700.
T.RoundButton {
    id: control
    property string iconName: "add"
    implicitWidth: Math.max(56, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 56
    padding: 16
    spacing: 10
    font: Theme.textStyle(13, 1.25, 700).font

    contentItem: Row {
        spacing: control.spacing
        Icon {
            name: control.iconName
            size: 24
            color: Theme.onPrimaryContainer
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: control.text !== ""
            text: control.text
            font: control.font
            color: Theme.onPrimaryContainer
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Item {
        Shadow {
            anchors.fill: parent
            radius: 14
            elevation: control.down ? 6 : control.hovered || control.visualFocus ? 4 : 3
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Theme.primaryContainer
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: Theme.onPrimaryContainer
                opacity: control.down ? 0.12 : control.hovered ? 0.08 : 0
            }
        }
    }
}
