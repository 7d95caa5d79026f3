import QtQuick
import Tavix.Theme

// A dot of size s with a halo that grows to 2.2 s and fades, every 1.4 s; still when motion is
// reduced (the halo then the dot's own size).
Item {
    id: dot
    property color color: Theme.primary
    property real size: 9
    property real v: 0
    readonly property bool running: loop.running

    implicitWidth: size * 2.2
    implicitHeight: size * 2.2

    Rectangle {
        anchors.centerIn: parent
        width: dot.size * (1 + 1.2 * dot.v)
        height: width
        radius: width / 2
        color: Theme.alpha(dot.color, 0.5 * (1 - dot.v))
    }
    Rectangle {
        anchors.centerIn: parent
        width: dot.size
        height: width
        radius: width / 2
        color: dot.color
    }
    NumberAnimation on v {
        id: loop
        from: 0
        to: 1
        duration: 1400
        loops: Animation.Infinite
        running: !Theme.reduceMotion && dot.visible
        onRunningChanged: if (!running) dot.v = 0
    }
}
