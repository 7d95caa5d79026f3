import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

T.Switch {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + implicitIndicatorWidth + spacing + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitIndicatorHeight + topPadding + bottomPadding)
    spacing: 10
    padding: 4

    indicator: Rectangle {
        implicitWidth: 52
        implicitHeight: 32
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 16
        color: control.enabled ? (control.checked ? Theme.primary : Theme.surfaceContainerHighest)
                               : (control.checked ? Theme.faded : Theme.faint)
        border.width: control.enabled && control.checked ? 0 : (!control.enabled && control.checked ? 0 : 2)
        border.color: control.enabled ? Theme.alpha(Theme.outline, 0.5) : Theme.faint

        Rectangle {
            property real size: control.checked || control.down ? 24 : 16
            width: size
            height: size
            radius: size / 2
            y: (parent.height - height) / 2
            // Mirrored with the layout: "on" sits at the end of the reading direction.
            x: {
                const on = control.checked !== control.mirrored
                return on ? parent.width - width - (32 - size) / 2 : (32 - size) / 2
            }
            color: control.enabled ? (control.checked ? Theme.onPrimary : Theme.outline)
                                   : (control.checked ? Theme.surface : Theme.faded)
            Behavior on x { enabled: !Theme.reduceMotion; NumberAnimation { duration: 120 } }
            Behavior on size { enabled: !Theme.reduceMotion; NumberAnimation { duration: 120 } }
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.enabled ? Theme.onSurface : Theme.faded
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
