import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

T.Slider {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitHandleHeight + topPadding + bottomPadding)
    padding: 6

    handle: Rectangle {
        x: control.leftPadding + (control.horizontal ? control.visualPosition * (control.availableWidth - width) : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2 : control.visualPosition * (control.availableHeight - height))
        implicitWidth: 20
        implicitHeight: 20
        radius: 10
        color: control.enabled ? Theme.primary : Theme.faded
    }

    background: Item {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 200
        implicitHeight: 4
        width: control.availableWidth
        height: 4
        Rectangle {
            anchors.fill: parent
            radius: 2
            color: control.enabled ? Theme.alpha(Theme.primary, 0.2) : Theme.faint
        }
        Rectangle {
            // The active part runs from the start of the reading direction to the handle.
            x: control.mirrored ? control.visualPosition * parent.width : 0
            width: control.mirrored ? parent.width - x : control.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: control.enabled ? Theme.primary : Theme.faded
        }
    }
}
