import QtQuick
import Tavix.Theme

// Expert settings folded away: shut when first built, then as the user toggles it.
Rectangle {
    id: panel
    property string title
    property bool open: false
    default property alias content: body.data

    implicitHeight: header.height + (open ? body.implicitHeight : 0)
    radius: 14
    color: Theme.alpha(Theme.onSurface, 0.03)
    border.width: 1
    border.color: Theme.outlineVariant
    clip: true

    Item {
        id: header
        objectName: "advancedHeader"
        width: parent.width
        height: row.implicitHeight + 24
        Accessible.role: Accessible.Button
        Accessible.name: panel.title
        TapHandler { onTapped: panel.open = !panel.open }
        Row {
            id: row
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 8
            Icon { name: "tune"; size: 20; color: Theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
            AppText {
                width: row.width - 20 - 22 - 16
                anchors.verticalCenter: parent.verticalCenter
                text: panel.title
                textStyle: Theme.textStyle(13.5, 1.35, 700)
                maximumLineCount: 2
            }
            Icon {
                name: panel.open ? "keyboard_arrow_up" : "keyboard_arrow_down"
                size: 22
                color: Theme.onSurfaceVariant
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    StretchColumn {
        id: body
        visible: panel.open
        y: header.height
        x: 12
        width: panel.width - 24
        gap: 12
    }
}
