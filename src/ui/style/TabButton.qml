import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

T.TabButton {
    id: control
    readonly property real labelWidth: label.implicitWidth
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitContentHeight + topPadding + bottomPadding)
    padding: 12

    contentItem: Text {
        id: label
        text: control.text
        font: Theme.textStyle(13, 1.3, control.checked ? 700 : 600).font
        color: control.checked ? Theme.primary : Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        color: Theme.primary
        opacity: control.down || control.hovered ? 0.06 : 0
    }
}
