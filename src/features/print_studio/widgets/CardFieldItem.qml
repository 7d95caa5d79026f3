import QtQuick
import Tavix.PrintStudio.Widgets

// One piece of the card's body column as the model describes it: the header, the accent rule,
// a text line, the big user name, a centred wrap of lines, the table or the boxes.
Item {
    id: piece
    property var spec: ({})
    property var logoImage
    // The card's text scale (CardPreviewModel.unit): texts and the lengths that follow them.
    property real unit: 1
    readonly property string kind: spec.kind || ""
    // The lists of the wrap, table and boxes pieces; their views keep one delegate per entry while
    // the design changes.
    readonly property var items: spec.items || []
    readonly property var rows: spec.rows || []
    readonly property var boxes: spec.boxes || []
    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    transform: Translate { x: piece.spec.dx || 0; y: piece.spec.dy || 0 }

    // A plain Loader: one of these stands for every field of every card on a preview page, and
    // its components are this file's own, built with it; an error card per field is not worth
    // its cost there.
    Loader {
        id: loader
        width: piece.width
        sourceComponent: ({ header: header, rule: rule, text: line, big: big, wrap: wrap, table: table,
                            boxes: boxes })[piece.kind] || null
    }

    Component {
        id: header
        Item {
            implicitHeight: Math.max(name.implicitHeight, logo.visible ? logo.height : 0)
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: logo.visible && name.visible ? 4 : 0
                CardPictureItem {
                    id: logo
                    visible: piece.spec.logo === true
                    bytes: piece.logoImage
                    cover: false
                    height: (piece.spec.logoHeight || 0) * piece.unit
                    width: visible ? height * aspect : 0
                    anchors.verticalCenter: parent.verticalCenter
                }
                FitText {
                    id: name
                    visible: piece.spec.name !== undefined && piece.spec.name.runs !== undefined
                    line: piece.spec.name || ({})
                    unit: piece.unit
                    availableWidth: piece.width - (logo.visible ? logo.width + 4 : 0)
                    width: implicitWidth
                    height: implicitHeight
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
    Component {
        id: rule
        Item {
            implicitHeight: piece.spec.height
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: piece.spec.width
                height: piece.spec.height
                color: piece.spec.color
            }
        }
    }
    Component {
        id: line
        FitText { line: piece.spec.line; unit: piece.unit; height: implicitHeight }
    }
    Component {
        id: big
        FitText {
            line: piece.spec.line
            unit: piece.unit
            letterSpacing: piece.spec.letterSpacing
            height: implicitHeight
        }
    }
    Component {
        id: wrap
        // One row when the lines fit side by side at their size, else one line under the other,
        // each fitted to the width. Each line is laid out once, whichever way they stand.
        Item {
            id: wrapBox
            readonly property real spacing: piece.spec.spacing
            readonly property real naturalWidth: {
                let sum = 0
                for (let i = 0; i < wrapLines.count; ++i) {
                    const item = wrapLines.itemAt(i)
                    if (item) sum += item.naturalWidth
                }
                return sum + Math.max(0, wrapLines.count - 1) * spacing
            }
            readonly property bool oneRow: naturalWidth <= width
            implicitHeight: grid.implicitHeight
            Grid {
                id: grid
                anchors.horizontalCenter: parent.horizontalCenter
                columns: wrapBox.oneRow ? Math.max(1, wrapLines.count) : 1
                columnSpacing: wrapBox.spacing
                Repeater {
                    id: wrapLines
                    model: piece.items.length
                    FitText {
                        required property int index
                        line: piece.items[index] || ({})
                        unit: piece.unit
                        availableWidth: wrapBox.oneRow ? 1e6 : wrapBox.width
                        width: wrapBox.oneRow ? implicitWidth : wrapBox.width
                        height: implicitHeight
                    }
                }
            }
        }
    }
    Component {
        id: table
        Column {
            Repeater {
                model: piece.rows.length
                Item {
                    required property int index
                    readonly property var tableRow: piece.rows[index] || ({})
                    width: piece.width
                    height: Math.max(label.implicitHeight, value.implicitHeight) + (tableRow.last ? 0 : 0.4)
                    readonly property real share: (width - 0.4) / 5
                    Row {
                        // Label and value split 2 : 3, both aligned to the start side.
                        FitText { id: label; width: 2 * parent.parent.share; height: parent.parent.height; line: tableRow.label; unit: piece.unit; alignment: Qt.AlignRight }
                        Rectangle { width: 0.4; height: tableRow.divider * piece.unit; color: piece.spec.border; anchors.verticalCenter: parent.verticalCenter }
                        FitText { id: value; width: 3 * parent.parent.share; height: parent.parent.height; line: tableRow.value; unit: piece.unit; alignment: Qt.AlignRight }
                    }
                    Rectangle {
                        visible: !tableRow.last
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 0.4
                        color: piece.spec.border
                    }
                }
            }
        }
    }
    Component {
        id: boxes
        Column {
            FitText { width: piece.width; height: implicitHeight; line: piece.spec.name; unit: piece.unit }
            Item { width: 1; height: piece.spec.gap * piece.unit }
            Item {
                id: boxArea
                width: piece.width
                // The boxes centred in one row when they fit, else wrapped from the start edge;
                // each box is made once, whichever way they stand.
                readonly property real rowWidth: {
                    let sum = 0
                    for (let i = 0; i < boxRepeater.count; ++i) {
                        const item = boxRepeater.itemAt(i)
                        if (item) sum += item.width
                    }
                    return sum + Math.max(0, boxRepeater.count - 1) * boxFlow.spacing
                }
                readonly property bool oneRow: rowWidth <= width
                height: boxFlow.implicitHeight
                Flow {
                    id: boxFlow
                    // A hair over the row, so that rounding never wraps the last box.
                    width: boxArea.oneRow ? boxArea.rowWidth + 0.01 : parent.width
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 3
                    Repeater { id: boxRepeater; model: piece.boxes.length; delegate: boxDelegate }
                }
            }
        }
    }
    Component {
        id: boxDelegate
        Rectangle {
            required property int index
            readonly property var entry: piece.boxes[index] || ({})
            radius: 2
            color: piece.spec.fill
            width: Math.min(piece.width, Math.max(boxLabel.implicitWidth, boxValue.implicitWidth) + 4)
            height: boxLabel.implicitHeight + boxValue.implicitHeight + 2
            Column {
                anchors.centerIn: parent
                FitText { id: boxLabel; line: entry.label; unit: piece.unit; width: implicitWidth; height: implicitHeight; availableWidth: piece.width - 4 }
                FitText { id: boxValue; line: entry.value; unit: piece.unit; width: implicitWidth; height: implicitHeight; availableWidth: piece.width - 4 }
            }
        }
    }
}
