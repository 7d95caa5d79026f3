import QtQuick
import Tavix.Theme

// An icon in a tinted rounded box (radius 12).
Rectangle {
    id: box
    property string iconName
    property color accent: Theme.primary
    property real iconSize: 18
    property real inset: 8
    property real fillAlpha: 0.12
    implicitWidth: iconSize + 2 * inset
    implicitHeight: iconSize + 2 * inset
    radius: 12
    color: Theme.alpha(accent, fillAlpha)
    Icon {
        anchors.centerIn: parent
        name: box.iconName
        size: box.iconSize
        color: box.accent
    }
}
