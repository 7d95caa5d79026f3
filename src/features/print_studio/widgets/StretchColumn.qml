import QtQuick

// Children one under the other, each stretched to the full width and followed by `gap`.
Column {
    id: column
    property real gap: 12
    spacing: gap
    bottomPadding: gap
    onChildrenChanged: {
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            child.width = Qt.binding(function() { return column.width })
        }
    }
}
