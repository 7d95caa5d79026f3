import QtQml
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// One saved router: its icon, name, connection and batch count, and its options menu. The
// active router's card is tinted with a stronger border.
Item {
    id: card
    objectName: "routerCard"
    // { id, name, active, host, configured, batchesText, menu: [{ key, label, subtitle, danger }] }
    property var router: ({})
    readonly property bool active: router.active === true
    signal tapped()
    signal menuChosen(string key)

    implicitHeight: content.implicitHeight + 28

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: card.active ? Theme.alpha(Theme.primary, Theme.dark ? 0.16 : 0.07) : Theme.cardFill
        border.width: card.active ? 1.5 : 1
        border.color: card.active ? Theme.alpha(Theme.primary, 0.6) : Theme.cardBorder
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: card.active ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: card.tapped()
    }

    RowLayout {
        id: content
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 44
            implicitHeight: 44
            radius: 14
            color: Theme.alpha(Theme.primary, card.active ? 0.2 : 0.1)
            Icon {
                anchors.centerIn: parent
                name: "router"
                size: 24
                // The icon font has no outlined form: the inactive icon is drawn fainter.
                color: card.active ? Theme.primary : Theme.alpha(Theme.primary, 0.55)
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                AppText {
                    objectName: "routerName"
                    Layout.fillWidth: true
                    // Mirrored with the layout: a Latin name or address starts on the reading side too.
                    horizontalAlignment: Text.AlignLeft
                    text: card.router.name || ""
                    textStyle: Theme.titleMedium
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                StatusPill {
                    objectName: "activePill"
                    visible: card.active
                    text: "النشط"
                    statusColor: Theme.success()
                }
            }
            AppText {
                objectName: "routerHost"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: card.router.host || ""
                textStyle: Theme.bodySmall
                textFormat: Text.PlainText
                color: card.router.configured ? Theme.onSurfaceVariant : Theme.danger()
                elide: Text.ElideRight
            }
            AppText {
                Layout.fillWidth: true
                text: card.router.batchesText || ""
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
        ToolButton {
            id: menuButton
            objectName: "routerMenuButton"
            Layout.alignment: Qt.AlignTop
            iconName: "more_vert"
            ToolTip.visible: hovered
            ToolTip.text: "خيارات"
            Accessible.name: "خيارات"
            onClicked: menu.popup(menuButton, 0, menuButton.height)
        }
    }

    Menu {
        id: menu
        objectName: "routerMenu"
        Instantiator {
            model: card.router.menu || []
            onObjectAdded: function(index, object) { menu.insertItem(index, object) }
            onObjectRemoved: function(index, object) { menu.removeItem(object) }
            delegate: MenuItem {
                required property var modelData
                objectName: "menu_" + modelData.key
                text: modelData.label
                contentItem: Column {
                    spacing: 1
                    AppText {
                        width: parent.width
                        text: modelData.label
                        textStyle: Theme.textStyle(13, 1.35, 600, modelData.danger ? Theme.danger() : Theme.onSurface)
                    }
                    AppText {
                        visible: modelData.subtitle !== ""
                        width: parent.width
                        text: modelData.subtitle
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
                onTriggered: card.menuChosen(modelData.key)
            }
        }
    }
}
