import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Routers
import Tavix.HotspotUsers

// Every hotspot user of the active router with its card: the header with its tiles, search,
// order and filter chips, the banners, the rows, the selection bar and the header's menu.
Page {
    id: screen
    objectName: "hotspotUsersScreen"
    property string initialFilter: "all"
    readonly property alias controller: ctl

    component WarningBanner: Rectangle {
        property alias text: bannerText.text
        implicitHeight: bannerText.implicitHeight + 20
        radius: 12
        color: Theme.alpha("#EF6C00", 0.12)
        border.width: 1
        border.color: Theme.alpha("#EF6C00", 0.45)
        RowLayout {
            x: 12
            width: parent.width - 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Icon { name: "warning"; size: 18; color: "#EF6C00" }
            AppText {
                id: bannerText
                Layout.fillWidth: true
                textStyle: Theme.bodySmall
                color: Theme.onSurface
                wrapMode: Text.Wrap
            }
        }
    }

    function close() { if (StackView.view && StackView.view.depth > 1) StackView.view.pop() }

    HotspotUsersController {
        id: ctl
        initialFilter: screen.initialFilter
        host: screen
        onRefreshed: userList.refreshing = false
        onBatchRequested: function(batchId, cardId, search) {
            AppNavigator.push("qrc:/Tavix/Vault/BatchDetailsScreen.qml",
                              { batchId: batchId, highlightId: cardId, initialSearch: search })
        }
    }

    Keys.onEscapePressed: screen.close()
    Keys.onBackPressed: screen.close()
    background: Rectangle { color: Theme.surface }

    header: Column {
        GradientHeader {
            width: parent.width
            title: "مستخدمو الهوتسبوت"
            subtitle: ctl.subtitle
            iconName: "people"
            badges: Row {
                spacing: 6
                DataSourceChip { }
            }
            actions: [
                HeaderIconButton {
                    objectName: "backButton"
                    visible: screen.StackView.view !== null && screen.StackView.index > 0
                    iconName: "arrow_back"
                    tooltip: "رجوع"
                    pressAction: function() { screen.close() }
                },
                HeaderIconButton {
                    objectName: "syncButton"
                    iconName: "sync"
                    tooltip: "مزامنة مع المخزن"
                    enabled: !ctl.busy && !ctl.locked
                    pressAction: function() { ctl.sync() }
                },
                HeaderIconButton {
                    id: moreButton
                    objectName: "moreButton"
                    iconName: "more_vert"
                    tooltip: "المزيد"
                    pressAction: function() { moreMenu.popup(moreButton, 0, moreButton.height) }
                }
            ]
            bottomContent: ctl.tiles.length > 0 ? tilesRow : null
        }
        Item {
            width: parent.width
            height: 4
            AppProgressBar {
                objectName: "busyLine"
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                visible: ctl.busy && ctl.progress >= 0
                barHeight: 4
                value: ctl.progress
            }
            ProgressBar {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                visible: ctl.busy && ctl.progress < 0
                indeterminate: true
            }
        }
    }

    RowLayout {
        id: tilesRow
        visible: ctl.tiles.length > 0
        spacing: 6
        Repeater {
            model: ctl.tiles
            StatTile {
                required property var modelData
                objectName: "tile_" + modelData.key
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                glass: true
                label: modelData.label
                value: modelData.value
                iconName: modelData.icon
                tapAction: function() { ctl.setFilter(modelData.key) }
            }
        }
    }

    Menu {
        id: moreMenu
        objectName: "usersMenu"
        // Wide enough for "limit-uptime" in a subtitle to stay on one line.
        width: 300
        Repeater {
            model: ctl.menuEntries
            MenuItem {
                required property var modelData
                objectName: "menu_" + modelData.key
                enabled: modelData.enabled
                text: modelData.title
                contentItem: Column {
                    spacing: 1
                    AppText {
                        width: parent.width
                        text: modelData.title
                        textStyle: Theme.textStyle(13, 1.35, 600, enabled ? Theme.onSurface : Theme.faded)
                    }
                    AppText {
                        visible: modelData.subtitle !== ""
                        width: parent.width
                        text: modelData.subtitle
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
                onTriggered: ctl.menu(modelData.key)
            }
        }
    }

    Menu {
        id: sortMenu
        objectName: "sortMenu"
        Repeater {
            model: ctl.sorts
            MenuItem {
                required property var modelData
                objectName: "sort_" + modelData.key
                text: modelData.label
                checkable: true
                checked: modelData.checked
                onTriggered: ctl.setSort(modelData.key)
            }
        }
    }

    SkeletonList {
        objectName: "skeleton"
        anchors.fill: parent
        visible: ctl.phase === "loading"
        rowCount: 7
    }

    ScrollableError {
        objectName: "loadError"
        anchors.fill: parent
        visible: ctl.phase === "error"
        title: "تعذرت قراءة المستخدمين من الراوتر"
        message: ctl.errorText
        onRetry: function() { ctl.refresh() }
    }

    ListView {
        id: userList
        objectName: "userList"
        // No current row: the view gives its current row the focus whenever that row is made
        // anew (its rows change as the search is typed), and the search field in the header would
        // lose it. The view picks row 0 again when it gets its rows, hence the reset.
        currentIndex: -1
        onCountChanged: currentIndex = -1
        anchors.fill: parent
        visible: ctl.phase === "ready"
        clip: true
        spacing: 8
        cacheBuffer: 400
        reuseItems: true
        boundsBehavior: Flickable.DragOverBounds
        model: ctl.users
        ScrollIndicator.vertical: ScrollIndicator { }
        property bool refreshing: false
        PullToRefresh {
            target: userList
            refreshing: userList.refreshing
            onRefresh: { userList.refreshing = true; ctl.refresh() }
        }

        header: Item {
            width: userList.width
            height: top.implicitHeight + 20
            ColumnLayout {
                id: top
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 10
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    TextField {
                        id: search
                        objectName: "userSearch"
                        Layout.fillWidth: true
                        placeholderText: "بحث بالاسم أو التعليق أو معرّف الكارت"
                        prefixIconName: "search"
                        suffixIconName: text !== "" ? "clear" : ""
                        suffixAction: text !== "" ? function() { search.text = "" } : null
                        text: ctl.search
                        onTextChanged: ctl.setSearch(text)
                    }
                    ToolButton {
                        id: sortButton
                        objectName: "sortButton"
                        ToolTip.visible: hovered
                        ToolTip.text: "الترتيب"
                        contentItem: Icon { name: "sort"; size: 22; color: Theme.onSurface }
                        onClicked: sortMenu.popup(sortButton, 0, sortButton.height)
                    }
                }
                Flickable {
                    objectName: "filterChips"
                    Layout.fillWidth: true
                    implicitHeight: chipRow.implicitHeight
                    contentWidth: chipRow.implicitWidth
                    flickableDirection: Flickable.HorizontalFlick
                    clip: true
                    Row {
                        id: chipRow
                        spacing: 8
                        Repeater {
                            model: ctl.chips
                            AppChip {
                                required property var modelData
                                objectName: "chip_" + modelData.key
                                label: modelData.label
                                selected: modelData.selected
                                tapAction: function() { ctl.setFilter(modelData.key) }
                            }
                        }
                    }
                }
                WarningBanner {
                    objectName: "staleBanner"
                    visible: ctl.staleBanner !== ""
                    Layout.fillWidth: true
                    text: ctl.staleBanner
                }
                WarningBanner {
                    objectName: "sessionsBanner"
                    visible: ctl.sessionsBanner !== ""
                    Layout.fillWidth: true
                    text: ctl.sessionsBanner
                }
                EmptyState {
                    objectName: "usersEmpty"
                    visible: ctl.users.count === 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: 220
                    iconName: "person_search"
                    title: ctl.emptyTitle
                    subtitle: ctl.emptySubtitle
                }
            }
        }

        delegate: Item {
            required property var model
            required property int index
            width: userList.width
            implicitHeight: userRow.implicitHeight
            UserRow {
                id: userRow
                x: 16
                width: parent.width - 32
                user: model
                selectionMode: ctl.selectionCount > 0
                onTapped: ctl.tap(model.name)
                onLongPressed: ctl.toggle(model.name)
            }
        }
        footer: Item { width: 1; height: selectionBar.visible ? selectionBar.height + 32 : 16 }
    }

    SelectionBar {
        id: selectionBar
        objectName: "selectionBar"
        visible: ctl.selectionCount > 0
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 24, 760)
        screen: ctl
    }
}
