import QtQuick
import Tavix.Theme
import Tavix.PrintStudio.Widgets

// A titled group of controls. In the row form, from 680 pixels with two children or more, the
// children stand side by side in equal shares, 8 apart, aligned at their tops; otherwise, and
// always in the column form, they are stacked, each followed by 8.
Item {
    id: group
    property string title
    property string iconName: ""
    property bool row: false
    default property alias content: holder.data
    property var watched: []
    readonly property bool sideBySide: row && StudioWidgets.rowForm(width, holder.children.length)

    implicitHeight: label.implicitHeight + holder.height + 8

    FieldLabel {
        id: label
        width: group.width
        text: group.title
        iconName: group.iconName
    }
    Item {
        id: holder
        objectName: "groupChildren"
        y: label.implicitHeight
        width: group.width
        height: 0
        onChildrenChanged: group.relayout()
    }
    onWidthChanged: relayout()
    onSideBySideChanged: relayout()
    Component.onCompleted: relayout()

    function relayout() {
        const items = holder.children
        const n = items.length
        let y = 0
        let tallest = 0
        const share = n > 0 ? (group.width - 8 * (n - 1)) / n : 0
        for (let i = 0; i < n; ++i) {
            const child = items[i]
            if (group.sideBySide) {
                child.width = share
                // The first child at the start (right) side.
                child.x = group.width - (i + 1) * share - i * 8
                child.y = 0
                tallest = Math.max(tallest, child.height)
            } else {
                child.width = group.width
                child.x = 0
                child.y = y
                y += child.height + 8
            }
            if (watched.indexOf(child) < 0) {
                watched.push(child)
                child.heightChanged.connect(group.relayout)
            }
        }
        holder.height = group.sideBySide ? tallest : y
    }
}
