import QtQuick
import Tavix.Theme
import Tavix.UiKit
import Tavix.PrintStudio.Widgets

// A card with a tappable header that folds its content open and shut: the leading view, the
// title (two lines at most) and, at the end, the status when given, else the fold arrow.
Rectangle {
    id: card
    property string title
    property Component leading: null
    property Component status: null
    property bool startOpen: false
    property bool open: startOpen
    property real gap: 12
    property real titleSize: 14
    default property alias content: body.data

    implicitHeight: header.height + (open ? body.implicitHeight : 0)
    radius: 16
    color: Theme.cardFill
    border.width: 1
    border.color: Theme.cardBorder
    clip: true

    Item {
        id: header
        objectName: "foldHeader"
        width: parent.width
        height: Math.max(56, headerRow.implicitHeight + 20)
        Accessible.role: Accessible.Button
        Accessible.name: card.title
        TapHandler { onTapped: card.open = !card.open }
        Row {
            id: headerRow
            anchors.verticalCenter: parent.verticalCenter
            x: 14
            width: parent.width - 28
            spacing: 10
            PartLoader {
                id: leadingLoader
                sourceComponent: card.leading
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                width: headerRow.width - leadingLoader.width - trailing.width - 20
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                textStyle: Theme.textStyle(card.titleSize, 1.35, 700)
                maximumLineCount: 2
            }
            Item {
                id: trailing
                property Item statusItem: null
                width: statusItem ? statusItem.width : 24
                height: Math.max(24, statusItem ? statusItem.height : 0)
                anchors.verticalCenter: parent.verticalCenter
                // The status is made in a box as wide as the header allows: a pill caps its text at
                // its parent's width, and a parent sized by the pill itself left it 40 pixels.
                Item {
                    id: statusBox
                    width: headerRow.width / 2
                    height: parent.height
                }
                function makeStatus() {
                    if (statusItem) statusItem.destroy()
                    const made = card.status ? card.status.createObject(statusBox) : null
                    if (made) made.y = Qt.binding(function() { return (statusBox.height - made.height) / 2 })
                    statusItem = made
                }
                Component.onCompleted: makeStatus()
                Connections {
                    target: card
                    function onStatusChanged() { trailing.makeStatus() }
                }
                Icon {
                    visible: !trailing.statusItem
                    name: card.open ? "expand_less" : "expand_more"
                    size: 24
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }
    StretchColumn {
        id: body
        visible: card.open
        y: header.height
        x: 14
        width: card.width - 28
        gap: card.gap
    }
}
