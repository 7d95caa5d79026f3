import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account.Admin

// The panel of one role: the header with the title, the sections and the tab bar, and the
// selected tab's content (tabs change by tapping or swiping). A tab is built on its first visit
// and kept while the panel lives.
Item {
    id: panel
    objectName: "adminPanel"
    required property AdminPanelController controller
    readonly property alias currentIndex: pages.currentIndex
    readonly property int count: pages.count
    signal closeRequested()

    function tabSource(key) {
        switch (key) {
        case "users": return "AdminUsersTab.qml"
        case "delivery": return "AdminDeliveryTab.qml"
        case "messages": return "AdminMessagesTab.qml"
        case "features": return "AdminFeaturesTab.qml"
        case "settings": return "AdminSettingsTab.qml"
        }
        return ""
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        GradientHeader {
            Layout.fillWidth: true
            title: panel.controller.title
            subtitle: panel.controller.subtitle
            iconName: "admin_panel_settings"
            actions: [
                HeaderIconButton {
                    objectName: "adminBack"
                    iconName: "arrow_back"
                    tooltip: "رجوع"
                    pressAction: function() { panel.closeRequested() }
                }
            ]
            bottomContent: TabBar {
                id: tabs
                objectName: "adminTabBar"
                currentIndex: pages.currentIndex
                Repeater {
                    model: panel.controller.tabs
                    TabButton {
                        id: tab
                        required property var modelData
                        required property int index
                        objectName: "adminTab_" + modelData.key
                        width: implicitWidth
                        text: modelData.label
                        contentItem: Row {
                            spacing: 6
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: tab.modelData.iconName
                                size: 18
                                color: "white"
                                opacity: tab.checked ? 1 : 0.78
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: tab.modelData.label
                                font: Theme.textStyle(13, 1.3, tab.checked ? 700 : 600).font
                                color: "white"
                                opacity: tab.checked ? 1 : 0.78
                                textFormat: Text.PlainText
                            }
                        }
                        background: Rectangle {
                            radius: 12
                            color: Qt.rgba(1, 1, 1, tab.checked ? 0.2 : (tab.hovered ? 0.08 : 0))
                            border.width: tab.checked ? 1 : 0
                            border.color: Qt.rgba(1, 1, 1, 0.3)
                        }
                    }
                }
            }
        }

        SwipeView {
            id: pages
            objectName: "adminPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            currentIndex: tabs.currentIndex
            Repeater {
                model: panel.controller.tabs
                PartLoader {
                    id: page
                    required property var modelData
                    required property int index
                    property bool visited: false
                    objectName: "adminPage_" + modelData.key
                    active: visited
                    source: panel.tabSource(modelData.key)
                    readonly property bool current: SwipeView.isCurrentItem
                    onCurrentChanged: if (current) visited = true
                    Component.onCompleted: if (current) visited = true
                }
            }
        }
    }
}
