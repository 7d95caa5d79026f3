import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Routers
import Tavix.Account
import Tavix.Dashboard
import Tavix.AdminDelivery
import Tavix.RouterSetup

// The home tab: the greeting header with its router chips, then the sections of the home layout
// in their order. Pulling the body down, or the header's refresh, refreshes everything at once.
Page {
    id: screen
    objectName: "dashboardScreen"
    property bool tabActive: true
    property real safeTop: 0
    readonly property alias controller: dash

    // Carries out where a tile, a figure or a card button leads.
    function open(target) {
        if (!target || target.kind === undefined) return
        if (target.kind === "push") AppNavigator.push(target.route, target.properties)
        else if (target.kind === "tab") AppNavigator.goHomeTab(target.tab)
        else if (target.kind === "sheet") RouterSheets[target.sheet](screen)
    }
    function printForProfile(profile) {
        dash.printForProfile(profile)
        AppNavigator.goHomeTab(AppNavigator.Studio)
    }

    DashboardController { id: dash; active: screen.tabActive }

    header: GradientHeader {
        title: dash.greeting
        iconName: "dashboard"
        topInset: screen.safeTop
        actions: [
            HeaderIconButton {
                objectName: "refreshButton"
                iconName: "refresh"
                tooltip: "تحديث"
                enabled: !dash.refreshing
                pressAction: function() { dash.refreshAll() }
            },
            HeaderIconButton {
                objectName: "accountButton"
                iconName: "person"
                tooltip: "الحساب"
                pressAction: function() { screen.open(dash.target("account")) }
            },
            HeaderIconButton {
                objectName: "settingsButton"
                iconName: "settings"
                tooltip: "الإعدادات"
                pressAction: function() { screen.open(dash.target("settings")) }
            }
        ]
        badges: Row {
            spacing: 6
            ActiveUsersChip { }
            RouterSwitcherChip { }
        }
    }
    background: Rectangle { color: Theme.surface }

    Flickable {
        id: body
        objectName: "dashboardBody"
        anchors.fill: parent
        clip: true
        // Always draggable, so that pulling refreshes also a short page.
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        contentWidth: width
        contentHeight: Math.max(column.implicitHeight + 40, height + 1)
        ScrollIndicator.vertical: ScrollIndicator { }
        // The indicator stays until the forced poll has finished.
        onDragEnded: if (contentY < -72 && !dash.refreshing) dash.refreshAll()

        BusyIndicator {
            objectName: "refreshIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 4
            width: 28
            height: 28
            visible: dash.refreshing
            running: visible
        }

        ColumnLayout {
            id: column
            x: 16
            y: 16 + (dash.refreshing ? 28 : 0)
            width: body.width - 32
            spacing: 14

            Repeater {
                model: dash.entries
                PartLoader {
                    id: slot
                    required property var model
                    Layout.fillWidth: true
                    visible: !item || item.shown
                    sourceComponent: screen.sections[model.kind] || null
                    onLoaded: item.entry = Qt.binding(function() { return slot.model })
                }
            }
        }
    }

    // One component per section kind; each gets its entry (label, positions) once built.
    readonly property var sections: ({
        usersConnection: usersConnectionSection,
        users: usersSection,
        connection: connectionSection,
        quick: quickSection,
        notices: noticesSection,
        stats: statsSection,
        resources: resourcesSection,
        admin: adminSection,
        support: supportSection,
        alerts: alertsSection,
        audit: auditSection,
        routerSetup: routerSetupSection
    })

    component Section: ColumnLayout {
        property var entry: null
        readonly property int position: entry ? entry.position : 0
        // False while the section has nothing to show, so that it takes no gap either.
        property bool shown: true
        spacing: 12
    }

    Component {
        id: usersConnectionSection
        Section {
            // Side by side from two card widths on, the users card first (at the right). Placed
            // by hand: a grid whose column count follows the width keeps its first arrangement
            // when the count changes after it has laid its items out.
            Item {
                id: pair
                Layout.fillWidth: true
                readonly property bool sideBySide: Kit.wideColumnCount(width, 2) > 1
                readonly property real columnWidth: sideBySide ? (width - 12) / 2 : width
                implicitHeight: sideBySide
                    ? Math.max(usersEntry.implicitHeight, connectionEntry.implicitHeight)
                    : usersEntry.implicitHeight + 12 + connectionEntry.implicitHeight
                FadeSlideIn {
                    id: usersEntry
                    anchors.left: parent.left
                    width: pair.columnWidth
                    height: implicitHeight
                    index: position
                    implicitHeight: usersCard.implicitHeight
                    HotspotUsersCard {
                        id: usersCard
                        width: parent.width
                        title: entry ? entry.label : ""
                        users: dash.users
                        onOpen: function(target) { screen.open(target) }
                        onRetry: dash.retryUsers()
                    }
                }
                FadeSlideIn {
                    id: connectionEntry
                    anchors.right: parent.right
                    y: pair.sideBySide ? 0 : usersEntry.implicitHeight + 12
                    width: pair.columnWidth
                    height: implicitHeight
                    index: position + 1
                    implicitHeight: connection.implicitHeight
                    ConnectionCard {
                        id: connection
                        width: parent.width
                        card: dash.connection
                        onOpenSettings: screen.open(dash.target("settings"))
                    }
                }
            }
            FadeSlideIn {
                Layout.fillWidth: true
                visible: dash.demoData.shown
                index: position + 2
                implicitHeight: demoCard.implicitHeight
                DemoDataCard {
                    id: demoCard
                    width: parent.width
                    text: dash.demoData.text
                    onClean: dash.openDemoCleanup(screen)
                }
            }
        }
    }

    Component {
        id: usersSection
        Section {
            FadeSlideIn {
                Layout.fillWidth: true
                index: position
                implicitHeight: card.implicitHeight
                HotspotUsersCard {
                    id: card
                    width: parent.width
                    title: entry ? entry.label : ""
                    users: dash.users
                    onOpen: function(target) { screen.open(target) }
                    onRetry: dash.retryUsers()
                }
            }
        }
    }

    Component {
        id: connectionSection
        Section {
            FadeSlideIn {
                Layout.fillWidth: true
                index: position
                implicitHeight: card.implicitHeight
                ConnectionCard {
                    id: card
                    width: parent.width
                    card: dash.connection
                    onOpenSettings: screen.open(dash.target("settings"))
                }
            }
            FadeSlideIn {
                Layout.fillWidth: true
                visible: dash.demoData.shown
                index: position + 1
                implicitHeight: demoCard.implicitHeight
                DemoDataCard {
                    id: demoCard
                    width: parent.width
                    text: dash.demoData.text
                    onClean: dash.openDemoCleanup(screen)
                }
            }
        }
    }

    Component {
        id: quickSection
        Section {
            objectName: "quickSection"
            SectionTitle {
                Layout.fillWidth: true
                title: entry ? entry.label : ""
                iconName: "bolt"
                accentColor: dash.quickTitleColor
            }
            QuickGrid {
                Layout.fillWidth: true
                tiles: dash.tiles
                columns: dash.quickColumns(width)
                onOpen: function(target) { screen.open(target) }
            }
        }
    }

    Component {
        id: noticesSection
        Section {
            shown: banner.implicitHeight > 0 || accessPrompt.implicitHeight > 0 || dash.emergency.shown
            UnreadMessagesBanner { id: banner; Layout.fillWidth: true }
            AdminAccessPromptCard { id: accessPrompt; Layout.fillWidth: true }
            FadeSlideIn {
                Layout.fillWidth: true
                visible: dash.emergency.shown
                index: position + 1
                implicitHeight: emergencyCard.implicitHeight
                EmergencyCard {
                    id: emergencyCard
                    width: parent.width
                    sinceLine: dash.emergency.sinceLine
                    stoppedLine: dash.emergency.stoppedLine
                }
            }
        }
    }

    Component {
        id: statsSection
        Section {
            StatsGrid {
                Layout.fillWidth: true
                stats: dash.stats
                firstPosition: position
                onOpen: function(target) { screen.open(target) }
            }
        }
    }

    Component {
        id: resourcesSection
        Section {
            FadeSlideIn {
                Layout.fillWidth: true
                index: position
                implicitHeight: card.implicitHeight
                ResourcesCard {
                    id: card
                    width: parent.width
                    title: entry ? entry.label : ""
                    resources: dash.resources
                }
            }
        }
    }

    Component {
        id: adminSection
        Section {
            FadeSlideIn {
                Layout.fillWidth: true
                index: position
                implicitHeight: card.implicitHeight
                AdminEntryCard { id: card; width: parent.width; subtitle: "كل المستخدمين في مكان واحد" }
            }
        }
    }

    Component {
        id: supportSection
        Section {
            FadeSlideIn {
                Layout.fillWidth: true
                index: position
                implicitHeight: card.implicitHeight
                SupportContactCard { id: card; width: parent.width }
            }
        }
    }

    Component {
        id: alertsSection
        Section {
            objectName: "alertsSection"
            SectionTitle {
                Layout.fillWidth: true
                title: entry ? entry.label : ""
                iconName: "notifications"
                accentColor: Theme.error
                pill: StatusPill { text: String(dash.alertCount); statusColor: Theme.error }
            }
            Repeater {
                model: dash.alerts
                Item {
                    id: alertEntry
                    required property var model
                    Layout.fillWidth: true
                    implicitHeight: alertLoader.implicitHeight
                    FadeSlideIn {
                        width: parent.width
                        height: parent.height
                        index: position + 1 + alertEntry.model.index
                        PartLoader {
                            id: alertLoader
                            width: parent.width
                            sourceComponent: alertEntry.model.lowStock ? lowStockCard : alertCard
                            onLoaded: item.alert = Qt.binding(function() { return alertEntry.model })
                        }
                    }
                }
            }
        }
    }
    Component {
        id: alertCard
        AlertCard { }
    }
    Component {
        id: lowStockCard
        LowStockCard {
            onPrint: function(profile) { screen.printForProfile(profile) }
        }
    }

    Component {
        id: auditSection
        Section {
            FadeSlideIn {
                Layout.fillWidth: true
                index: position
                implicitHeight: card.implicitHeight
                AuditCard {
                    id: card
                    width: parent.width
                    title: entry ? entry.label : ""
                    rows: dash.auditRows
                    onOpenAll: screen.open(dash.target("audit"))
                }
            }
        }
    }

    Component {
        id: routerSetupSection
        Section {
            shown: setupCard.shown
            FadeSlideIn {
                Layout.fillWidth: true
                index: position
                implicitHeight: setupCard.implicitHeight
                RouterSetupCard {
                    id: setupCard
                    width: parent.width
                }
            }
        }
    }
}
