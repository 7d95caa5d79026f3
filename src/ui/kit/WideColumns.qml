import QtQuick
import Tavix.UiKit

// Lays its children out in one column, or in two from 612 pixels wide (child i in column
// i mod 2, position 0 at the start), with gaps of 12. Fixed-size spacer boxes (plain Items
// without content, or items marked `spacer: true`) are left out.
Item {
    id: flow
    default property list<Item> items
    property var shown: []
    property int columns: 0
    property real laidHeight: 0

    implicitHeight: laidHeight

    function isSpacer(it) {
        return it.spacer === true || (it.children.length === 0 && String(it).startsWith("QQuickItem"))
    }
    function relayout() {
        const list = []
        for (let i = 0; i < items.length; ++i) {
            const it = items[i]
            it.parent = flow
            it.visible = !isSpacer(it)
            if (it.visible) list.push(it)
        }
        shown = list
        columns = Kit.wideColumnCount(width, list.length)
        const columnWidth = columns > 1 ? (width - 12) / 2 : width
        const bottoms = [0, 0]
        const mirrored = flow.LayoutMirroring.enabled
        for (let i = 0; i < list.length; ++i) {
            const it = list[i]
            const column = columns > 1 ? i % 2 : 0
            it.width = columnWidth
            const startX = mirrored ? width - columnWidth : 0
            const endX = mirrored ? 0 : width - columnWidth
            it.x = column === 0 ? startX : endX
            it.y = bottoms[column] > 0 ? bottoms[column] + 12 : 0
            bottoms[column] = it.y + it.height
        }
        laidHeight = Math.max(bottoms[0], bottoms[1])
    }

    onWidthChanged: relayout()
    onItemsChanged: relayout()
    Component.onCompleted: {
        for (let i = 0; i < items.length; ++i) {
            items[i].heightChanged.connect(flow.relayout)
        }
        relayout()
    }
}
