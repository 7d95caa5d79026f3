import QtQuick
import Tavix.PrintStudio.Widgets

// One piece of the card's body column as the model describes it: the header, the accent rule,
// a text line, the big user name, a centred wrap of lines, the table or the boxes.
Item {
    id: piece
    property var spec: ({})
    property var logoImage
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
                spacing: logo.visible && piece.spec.name !== "" ? 4 : 0
                CardPictureItem {
                    id: logo
                    visible: piece.spec.logo === true
                    bytes: piece.logoImage
                    cover: false
                    height: piece.spec.logoHeight || 0
                    width: visible ? height * aspect : 0
                    anchors.verticalCenter: parent.verticalCenter
                }
                FitText {
                    id: name
                    visible: piece.spec.name !== ""
                    text: piece.spec.name || ""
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
        FitText { text: piece.spec.html; height: implicitHeight }
    }
    Component {
        id: big
        FitText {
            plain: true
            text: piece.spec.text
            pixelSize: piece.spec.size
            letterSpacing: piece.spec.letterSpacing
            color: piece.spec.color
            bold: true
            height: implicitHeight
        }
    }
    Component {
        id: wrap
        Item {
            id: wrapBox
            readonly property real spacing: piece.spec.spacing
            readonly property bool oneRow: row.implicitWidth <= width
            implicitHeight: oneRow ? row.implicitHeight : column.implicitHeight
            Row {
                id: row
                visible: wrapBox.oneRow
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: wrapBox.spacing
                Repeater {
                    model: piece.items.length
                    FitText { required property int index; text: piece.items[index] || ""; availableWidth: 1e6; width: implicitWidth; height: implicitHeight }
                }
            }
            Column {
                id: column
                visible: !wrapBox.oneRow
                width: parent.width
                Repeater {
                    model: piece.items.length
                    FitText { required property int index; text: piece.items[index] || ""; width: column.width; height: implicitHeight }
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
                        FitText { id: label; width: 2 * parent.parent.share; height: parent.parent.height; text: tableRow.label; alignment: Qt.AlignRight }
                        Rectangle { width: 0.4; height: tableRow.divider; color: piece.spec.border; anchors.verticalCenter: parent.verticalCenter }
                        FitText { id: value; width: 3 * parent.parent.share; height: parent.parent.height; text: tableRow.value; alignment: Qt.AlignRight }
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
            FitText { width: piece.width; height: implicitHeight; text: piece.spec.name }
            Item { width: 1; height: piece.spec.gap }
            Item {
                id: boxArea
                width: piece.width
                readonly property bool oneRow: boxRow.implicitWidth <= width
                height: oneRow ? boxRow.implicitHeight : boxFlow.implicitHeight
                Row {
                    id: boxRow
                    visible: boxArea.oneRow
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 3
                    Repeater { model: piece.boxes.length; delegate: boxDelegate }
                }
                Flow {
                    id: boxFlow
                    visible: !boxArea.oneRow
                    width: parent.width
                    spacing: 3
                    Repeater { model: piece.boxes.length; delegate: boxDelegate }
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
                FitText { id: boxLabel; text: entry.label; width: implicitWidth; height: implicitHeight; availableWidth: piece.width - 4 }
                FitText { id: boxValue; text: entry.value; width: implicitWidth; height: implicitHeight; availableWidth: piece.width - 4 }
            }
        }
    }
}
