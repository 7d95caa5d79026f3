import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// One account of the users tab: avatar with its presence dot, name, e-mail and presence, the
// role and suspension pills, the router and the internal note, and the actions. A tap anywhere
// opens the details sheet.
PressableScale {
    id: card
    objectName: "userCard"
    required property var account
    readonly property color staffBlue: "#1E5CAD"
    readonly property color avatarTint: account.adminTint ? staffBlue : Theme.primary
    signal detailsRequested()
    signal actionChosen(string action)

    implicitHeight: body.implicitHeight
    tapAction: function() { card.detailsRequested() }

    Card {
        id: body
        width: card.width
        padding: 14
        implicitHeight: column.implicitHeight + 28

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Item {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 44
                    implicitHeight: 44
                    Rectangle {
                        anchors.fill: parent
                        radius: 22
                        color: Theme.alpha(card.avatarTint, 0.14)
                        Text {
                            anchors.centerIn: parent
                            text: card.account.letter
                            font: Theme.textStyle(17, 1.2, 700).font
                            color: card.avatarTint
                            textFormat: Text.PlainText
                        }
                    }
                    Rectangle {
                        objectName: "onlineDot"
                        visible: card.account.online
                        width: 16
                        height: 16
                        radius: 8
                        x: LayoutMirroring.enabled ? parent.width - width + 2 : -2
                        y: parent.height - height + 2
                        color: Theme.cardFill
                        Rectangle {
                            anchors.centerIn: parent
                            width: 12
                            height: 12
                            radius: 6
                            color: Theme.success()
                        }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        AppText {
                            Layout.fillWidth: true
                            text: card.account.name
                            textStyle: Theme.textStyle(14.5, 1.3, 700)
                            maximumLineCount: 1
                            wrapMode: Text.NoWrap
                        }
                        StatusPill {
                            visible: card.account.me
                            text: "أنت"
                            statusColor: Theme.primary
                        }
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: "\u2066" + card.account.email + "\u2069"
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        maximumLineCount: 1
                        wrapMode: Text.NoWrap
                        horizontalAlignment: Text.AlignLeft
                    }
                    AppText {
                        objectName: "presence"
                        Layout.fillWidth: true
                        text: card.account.presence
                        textStyle: Theme.textStyle(11.5, 1.35, card.account.presenceOnline ? 700 : 0)
                        color: card.account.presenceOnline ? Theme.success() : Theme.onSurfaceVariant
                    }
                }
                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    spacing: 4
                    StatusPill {
                        Layout.alignment: Qt.AlignRight
                        text: card.account.roleLabel
                        iconName: card.account.roleIcon
                        statusColor: card.account.staffTint ? card.staffBlue : Theme.primary
                    }
                    StatusPill {
                        Layout.alignment: Qt.AlignRight
                        visible: card.account.disabled
                        text: "موقوف"
                        iconName: "block"
                        statusColor: Theme.danger()
                    }
                }
            }

            Rectangle {
                visible: card.account.router !== ""
                Layout.fillWidth: true
                implicitHeight: routerRow.implicitHeight + 12
                radius: 10
                color: Theme.alpha(Theme.primary, 0.06)
                RowLayout {
                    id: routerRow
                    anchors.fill: parent
                    anchors.margins: 6
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    spacing: 6
                    Icon { name: "router"; size: 16; color: Theme.onSurfaceVariant }
                    AppText {
                        Layout.fillWidth: true
                        text: "\u2068" + card.account.router + "\u2069"
                        textStyle: Theme.bodySmall
                        maximumLineCount: 1
                        wrapMode: Text.NoWrap
                        horizontalAlignment: Text.AlignLeft
                    }
                }
            }

            RowLayout {
                visible: card.account.note !== ""
                Layout.fillWidth: true
                spacing: 6
                Icon { Layout.alignment: Qt.AlignTop; name: "sticky_note_2"; size: 16; color: Theme.onSurfaceVariant }
                AppText {
                    objectName: "cardNote"
                    Layout.fillWidth: true
                    text: card.account.note
                    textStyle: Theme.bodySmall
                    font.italic: true
                    color: Theme.onSurfaceVariant
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Item { Layout.fillWidth: true }
                ToolButton {
                    objectName: "cardMessage"
                    iconName: "forum"
                    enabled: card.account.messageEnabled
                    ToolTip.visible: hovered
                    ToolTip.text: "رسالة"
                    Accessible.name: "رسالة"
                    onClicked: card.actionChosen("message")
                }
                ToolButton {
                    objectName: "cardDetails"
                    iconName: "monitor_heart"
                    ToolTip.visible: hovered
                    ToolTip.text: "تفاصيل ومراقبة"
                    Accessible.name: "تفاصيل ومراقبة"
                    onClicked: card.detailsRequested()
                }
                ToolButton {
                    id: moreButton
                    objectName: "cardMore"
                    iconName: "more_vert"
                    ToolTip.visible: hovered
                    ToolTip.text: "المزيد"
                    Accessible.name: "المزيد"
                    onClicked: menu.popup(moreButton, 0, moreButton.height)
                }
            }
        }
    }

    Menu {
        id: menu
        objectName: "cardMenu"
        Instantiator {
            model: card.account.menu || []
            onObjectAdded: function(index, object) { menu.insertItem(index, object) }
            onObjectRemoved: function(index, object) { menu.removeItem(object) }
            delegate: MenuItem {
                required property var modelData
                objectName: "menu_" + modelData.action
                text: modelData.label
                iconName: modelData.iconName
                topPadding: modelData.separated ? 18 : 10
                contentItem: RowLayout {
                    spacing: 10
                    Icon {
                        name: modelData.iconName
                        size: 20
                        color: modelData.danger ? Theme.error : Theme.onSurfaceVariant
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: modelData.label
                        textStyle: Theme.textStyle(13, 1.35, 600, modelData.danger ? Theme.error : Theme.onSurface)
                    }
                }
                // The divider before the removing action.
                Rectangle {
                    visible: modelData.separated
                    x: 8
                    y: 4
                    width: parent.width - 16
                    height: 1
                    color: Theme.divider
                }
                onTriggered: card.actionChosen(modelData.action)
            }
        }
    }
}
