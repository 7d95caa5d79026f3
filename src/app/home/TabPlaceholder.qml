import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Routers
import Tavix.Home

// Stands for a tab whose screen is not part of this build yet: its title in the header.
Page {
    id: tab
    property string iconName: "dashboard"
    property bool tabActive: true
    property real safeTop: 0
    // The router chips of the tab's header: "both" (dashboard), "switcher" (financials) or "none".
    property string routerChips: "none"
    // A screen this tab leads to while its own screen is not built: its label and route.
    property string entryLabel: ""
    property string entryIcon: ""
    property url entryRoute
    // The dashboard's stand-in also offers the router scripts and hotspot users screens until the
    // dashboard is built.
    property bool scriptsEntry: false
    property bool usersEntry: false

    header: GradientHeader {
        title: tab.title
        iconName: tab.iconName
        topInset: tab.safeTop
        badges: Row {
            spacing: 6
            DataSourceChip { }
            ActiveUsersChip { shown: tab.routerChips === "both" }
            RouterSwitcherChip { shown: tab.routerChips !== "none" }
        }
    }
    background: Rectangle { color: Theme.surface }

    EmptyState {
        anchors.fill: parent
        iconName: tab.iconName
        title: tab.title
        action: tab.entryLabel !== "" ? entry : null
    }
    readonly property Item entry: Button {
        objectName: "placeholderEntry"
        visible: tab.entryLabel !== ""
        text: tab.entryLabel
        iconName: tab.entryIcon
        onClicked: AppNavigator.push(tab.entryRoute)
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        spacing: 12
        Button {
            objectName: "hotspotUsersEntry"
            visible: tab.usersEntry
            kind: "tonal"
            iconName: "people"
            text: "مستخدمو الهوتسبوت"
            onClicked: AppNavigator.push("qrc:/Tavix/HotspotUsers/HotspotUsersScreen.qml")
        }
        Button {
            objectName: "routerScriptsEntry"
            visible: tab.scriptsEntry
            kind: "tonal"
            iconName: "terminal"
            text: "سكربتات الراوتر"
            onClicked: AppNavigator.push("qrc:/Tavix/RouterScripts/Screen/RouterScriptsScreen.qml")
        }
    }
}
