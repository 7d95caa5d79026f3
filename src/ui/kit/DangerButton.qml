import QtQuick
import QtQuick.Controls
import Tavix.Theme

// A filled button in the error colour for actions that remove or stop things; the primary
// colour when `danger` is off; faint while disabled.
Button {
    id: control
    property bool danger: true
    background: Rectangle {
        implicitHeight: 44
        radius: 14
        color: !control.enabled ? Theme.faint : control.danger ? Theme.danger() : Theme.primary
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.contentColor
            opacity: control.down ? 0.12 : control.hovered ? 0.08 : 0
        }
    }
}
