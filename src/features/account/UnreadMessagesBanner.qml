import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Account

// Announces unread messages of the administration and opens the inbox; takes no space while
// none is unread.
Item {
    id: banner
    objectName: "unreadMessagesBanner"
    readonly property color brand: "#184D93"
    readonly property alias controller: inbox

    MessagesController { id: inbox }

    implicitHeight: inbox.unreadCount > 0 ? box.implicitHeight + 12 : 0
    visible: inbox.unreadCount > 0

    PressableScale {
        id: box
        width: banner.width
        implicitHeight: row.implicitHeight + 24
        tapAction: function() { AppNavigator.push("qrc:/Tavix/Account/MessagesScreen.qml") }
        Accessible.name: inbox.bannerTitle
        Rectangle {
            width: box.width
            height: box.height
            radius: 16
            color: Theme.alpha(banner.brand, 0.10)
            border.width: 1
            border.color: Theme.alpha(banner.brand, 0.35)
            RowLayout {
                id: row
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                Item {
                    implicitWidth: 40
                    implicitHeight: 40
                    Icon {
                        anchors.centerIn: parent
                        name: "forum"
                        size: 28
                        color: Theme.readableAccent(banner.brand)
                    }
                    Rectangle {
                        objectName: "unreadBadge"
                        anchors.top: parent.top
                        anchors.right: parent.right
                        implicitWidth: Math.max(18, count.implicitWidth + 8)
                        implicitHeight: 18
                        radius: 9
                        color: Theme.danger()
                        AppText {
                            id: count
                            anchors.centerIn: parent
                            text: String(inbox.unreadCount)
                            textStyle: Theme.textStyle(10.5, 1.2, 700, "white")
                        }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppText {
                        objectName: "bannerTitle"
                        Layout.fillWidth: true
                        text: inbox.bannerTitle
                        textStyle: Theme.textStyle(13.5, 1.3, 700)
                    }
                    AppText {
                        Layout.fillWidth: true
                        visible: inbox.bannerSubtitle !== ""
                        text: inbox.bannerSubtitle
                        textFormat: Text.PlainText
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Icon {
                    name: "chevron_left"
                    size: 22
                    color: Theme.onSurfaceVariant
                    // Points to the left in either direction.
                    transform: []
                }
            }
        }
    }
}
