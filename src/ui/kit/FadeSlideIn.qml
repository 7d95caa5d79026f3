import QtQuick
import Tavix.Theme
import Tavix.UiKit

// The entrance of a list entry or a block: it fades in while rising 18 pixels into place over
// 420 ms, starting 55 ms × its index (0…12) after it is placed. With motion reduced it shows in
// place at once. It decides once, when placed; a later change never replays it.
Item {
    id: entrance
    default property alias content: holder.data
    property int index: 0
    property int step: 55
    property int duration: 420
    property real v: 0
    readonly property real eased: 1 - Math.pow(1 - v, 3)
    property bool started: false

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        width: entrance.width
        height: entrance.height
        opacity: entrance.eased
        transform: Translate { y: (1 - entrance.eased) * 18 }
    }

    Timer {
        id: delay
        interval: Kit.entranceDelayMs(entrance.index, entrance.step)
        onTriggered: run.start()
    }
    NumberAnimation {
        id: run
        target: entrance
        property: "v"
        from: 0
        to: 1
        duration: entrance.duration
    }

    Component.onCompleted: {
        started = true
        if (Theme.reduceMotion) {
            v = 1
        } else if (delay.interval <= 0) {
            run.start()
        } else {
            delay.start()
        }
    }
}
