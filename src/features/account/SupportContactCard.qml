import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account

// The support's WhatsApp and phone, and its group when there is one.
Card {
    id: support
    objectName: "supportContactCard"
    readonly property color whatsappGreen: "#25D366"
    readonly property alias controller: tiles

    AccountTilesController { id: tiles }

    implicitHeight: column.implicitHeight + 2 * padding
    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Icon { name: "support_agent"; size: 28; color: support.whatsappGreen }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppText {
                    Layout.fillWidth: true
                    text: "تواصل معنا"
                    textStyle: Theme.textStyle(15, 1.3, 700)
                }
                AppText {
                    Layout.fillWidth: true
                    objectName: "supportSubtitle"
                    text: tiles.supportSubtitle
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Button {
                objectName: "whatsappButton"
                Layout.fillWidth: true
                iconName: "chat"
                // The number reads left to right inside the Arabic label.
                text: "واتساب " + "\u2066" + tiles.whatsappNumber + "\u2069"
                onClicked: tiles.openWhatsapp()
                contentItem: Row {
                    spacing: 8
                    layoutDirection: Qt.RightToLeft
                    Icon { name: "chat"; size: 18; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "واتساب " + "\u2066" + tiles.whatsappNumber + "\u2069"
                        font: Theme.textStyle(13, 1.25, 700).font
                        color: "white"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle { implicitHeight: 44; radius: 14; color: support.whatsappGreen }
            }
            Button {
                objectName: "callButton"
                kind: "outlined"
                iconName: "call"
                ToolTip.visible: hovered
                ToolTip.text: "اتصال " + tiles.phoneNumber
                Accessible.name: ToolTip.text
                onClicked: tiles.callSupport()
            }
        }
        Button {
            objectName: "groupButton"
            visible: tiles.groupLink !== ""
            Layout.fillWidth: true
            kind: "outlined"
            accent: support.whatsappGreen
            iconName: "groups"
            text: "انضم لقروب تافكس برو"
            onClicked: tiles.openGroup()
        }
    }
}
