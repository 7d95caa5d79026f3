import QtQuick
import Tavix.Theme

// A soft shadow under a rounded box, deeper with the elevation (0 draws nothing).
Item {
    id: shadow
    property real radius: 12
    property real elevation: 1
    property color color: Theme.dark ? "#66000000" : "#2A101828"

    Repeater {
        model: shadow.elevation > 0 ? 3 : 0
        Rectangle {
            readonly property real spread: (index + 1) * shadow.elevation * 0.6
            x: -spread / 2
            y: -spread / 2 + shadow.elevation * 0.8
            width: shadow.width + spread
            height: shadow.height + spread
            radius: shadow.radius + spread / 2
            color: shadow.color
            opacity: 0.45 / (index + 1)
        }
    }
}
