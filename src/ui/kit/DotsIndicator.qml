import QtQuick
import Tavix.Theme

// Page dots: the current one 18 wide in the colour, the others 6 wide at 0.3.
Row {
    id: dots
    property int count: 0
    property int currentIndex: 0
    property color color: Theme.primary
    Repeater {
        model: dots.count
        Item {
            width: dot.width + 6
            height: 6
            Rectangle {
                id: dot
                x: 3
                width: index === dots.currentIndex ? 18 : 6
                height: 6
                radius: 3
                color: index === dots.currentIndex ? dots.color : Theme.alpha(dots.color, 0.3)
                Behavior on width { enabled: !Theme.reduceMotion; NumberAnimation { duration: 220 } }
                Behavior on color { enabled: !Theme.reduceMotion; ColorAnimation { duration: 220 } }
            }
        }
    }
}
