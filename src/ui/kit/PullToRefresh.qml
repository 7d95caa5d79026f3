import QtQuick
import Tavix.Theme

// Pull to refresh for a vertical list: dragging the list (with a finger or the mouse) more
// than 72 pixels past its top and letting go emits refresh(); the indicator shows from then
// until `refreshing` turns false, so it stays for as long as the refresh's work runs.
Item {
    id: pull
    // The list it watches; the list always scrolls, so a short one can be pulled as well.
    required property Flickable target
    property bool refreshing: false
    property real threshold: 72
    property color color: "#4781CC"
    signal refresh()

    // Between the release and the work reporting that it runs.
    property bool armed: false
    readonly property real pulled: Math.max(0, target.originY - target.contentY)
    readonly property bool showing: refreshing || armed

    parent: target
    anchors.fill: parent
    z: 5

    onRefreshingChanged: if (refreshing) armed = false
    Binding {
        target: pull.target
        property: "boundsBehavior"
        value: Flickable.DragOverBounds
    }
    Connections {
        target: pull.target
        function onDragEnded() {
            if (pull.pulled > pull.threshold && !pull.refreshing) {
                pull.armed = true
                pull.refresh()
                Qt.callLater(function() { if (!pull.refreshing) pull.armed = false })
            }
        }
    }

    Rectangle {
        objectName: "refreshIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: pull.showing ? 8 : Math.min(pull.pulled, pull.threshold) - height
        width: 36
        height: 36
        radius: 18
        visible: pull.showing || pull.pulled > 4
        color: Theme.popupFill
        border.color: Theme.cardBorder
        Canvas {
            id: arc
            anchors.centerIn: parent
            width: 24
            height: 24
            property real progress: pull.showing ? 0.8 : Math.min(1, pull.pulled / pull.threshold)
            onProgressChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.lineWidth = 2.5
                ctx.strokeStyle = pull.color
                ctx.lineCap = "round"
                ctx.beginPath()
                ctx.arc(12, 12, 9, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * progress * 0.85)
                ctx.stroke()
            }
            RotationAnimator on rotation {
                running: pull.showing
                from: 0
                to: 360
                duration: 900
                loops: Animation.Infinite
            }
        }
    }
}
