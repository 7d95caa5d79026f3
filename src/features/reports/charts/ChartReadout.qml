import QtQuick
import Tavix.Theme
import Tavix.UiKit

// The read-out of a touched point or bar: lines of text in a dark box, kept inside the chart.
Rectangle {
    id: readout
    property string text: ""
    // The point it belongs to, in the chart's coordinates.
    property point anchorPoint: Qt.point(0, 0)
    property bool above: true
    objectName: "chartReadout"
    visible: false
    z: 10
    radius: 8
    color: Theme.inverseSurface
    width: Math.min(180, label.implicitWidth + 32)
    height: label.implicitHeight + 16
    x: Math.max(0, Math.min(parent.width - width, anchorPoint.x - width / 2))
    y: {
        const wanted = above ? anchorPoint.y - height - 8 : anchorPoint.y + 8
        const fallback = above ? anchorPoint.y + 8 : anchorPoint.y - height - 8
        const fits = wanted >= 0 && wanted + height <= parent.height
        return Math.max(0, Math.min(parent.height - height, fits ? wanted : fallback))
    }
    AppText {
        id: label
        x: 16
        y: 8
        width: Math.min(implicitWidth, 148)
        text: readout.text
        textStyle: Theme.textStyle(12, 1.3, 600)
        color: Theme.onInverseSurface
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        LayoutMirroring.enabled: true
    }
    Timer {
        id: hideTimer
        interval: 1800
        onTriggered: readout.visible = false
    }
    function show(textValue, at, preferAbove) {
        text = textValue
        anchorPoint = at
        above = preferAbove
        visible = true
        hideTimer.restart()
    }
}
