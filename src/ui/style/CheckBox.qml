import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

T.CheckBox {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + implicitIndicatorWidth + spacing + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitIndicatorHeight + topPadding + bottomPadding)
    spacing: 10
    padding: 4

    indicator: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 4
        color: control.checkState !== Qt.Unchecked ? (control.enabled ? Theme.primary : Theme.faded) : "transparent"
        border.width: control.checkState !== Qt.Unchecked ? 0 : 1.5
        border.color: control.enabled ? Theme.outline : Theme.faded
        Icon {
            anchors.centerIn: parent
            visible: control.checkState !== Qt.Unchecked
            name: control.checkState === Qt.PartiallyChecked ? "remove" : "check"
            size: 16
            color: control.enabled ? Theme.onPrimary : Theme.surface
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
