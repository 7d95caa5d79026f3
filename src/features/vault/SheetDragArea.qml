import QtQuick

// Over a sheet's drag handle, in the padding above its content: dragging up raises the sheet's
// `fraction` of the window's height up to `high`, dragging down lowers it back to `low`.
Item {
    id: handle
    objectName: "dragHandle"
    required property var drawer
    property real low: 0.75
    property real high: 0.95

    y: -drawer.topPadding
    width: parent.width
    height: drawer.topPadding

    function grow(pixels) {
        const h = drawer.windowHeight
        const room = (high - drawer.fraction) * h
        const step = Math.max(-((drawer.fraction - low) * h), Math.min(pixels, room))
        drawer.fraction += step / h
        return step
    }

    DragHandler {
        target: null
        yAxis.enabled: true
        xAxis.enabled: false
        property real last: 0
        onActiveChanged: last = 0
        onTranslationChanged: {
            handle.grow(last - translation.y)
            last = translation.y
        }
    }
}
