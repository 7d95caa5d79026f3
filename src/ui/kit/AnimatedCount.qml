import QtQuick
import Tavix.Theme
import Tavix.UiKit

// A number shown as text that moves to a new value over 700 ms (ease-out cubic).
AppText {
    id: count
    property real number: 0
    property string suffix: ""
    // Below 0: chosen from the number (1 when it is not whole, else 0).
    property int decimals: -1
    readonly property int effectiveDecimals: Kit.countDecimals(number, decimals)
    property real shown: number

    text: Kit.countText(shown, effectiveDecimals, suffix)
    maximumLineCount: 1
    wrapMode: Text.NoWrap

    Behavior on shown {
        enabled: count.started && !Theme.reduceMotion
        NumberAnimation { duration: 700; easing.type: Easing.OutCubic }
    }
    property bool started: false
    Component.onCompleted: started = true
}
