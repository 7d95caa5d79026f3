import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Routers
import Tavix.RouterTools

// "الرادار": who is connected to the active router now, refreshed every 6 s while it is open.
Page {
    id: screen
    objectName: "radarScreen"
    readonly property alias controller: ctl
    function close() { if (StackView.view && StackView.view.depth > 1) StackView.view.pop() }
    Keys.onEscapePressed: close()
    Keys.onBackPressed: close()

    RadarScreenController {
        id: ctl
        host: screen
        columns: ctl.columnsFor(list.width)
        onBatchRequested: function(batchId, cardId, search) {
            AppNavigator.push("qrc:/Tavix/Vault/BatchDetailsScreen.qml",
                              { batchId: batchId, highlightId: cardId, initialSearch: search })
        }
    }

    background: Rectangle { color: Theme.surface }

    header: GradientHeader {
        title: "الرادار"
        subtitle: ctl.subtitle
        iconName: "radar"
        colors: ["#255BA2", "#6492CE"]
        badges: Row { DataSourceChip { } }
        actions: [
            HeaderIconButton {
                visible: screen.StackView.view !== null && screen.StackView.index > 0
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { screen.close() }
            },
            HeaderIconButton {
                objectName: "allUsersButton"
                iconName: "manage_accounts"
                tooltip: "كل مستخدمي الهوتسبوت"
                pressAction: function() {
                    AppNavigator.push("qrc:/Tavix/HotspotUsers/HotspotUsersScreen.qml", { initialFilter: "all" })
                }
            },
            HeaderIconButton {
                objectName: "routerRefreshButton"
                iconName: "auto_fix_high"
                tooltip: "تنشيط الراوتر"
                pressAction: function() { RouterSheets.openRouterRefreshSheet(screen) }
            },
            HeaderIconButton {
                objectName: "refreshButton"
                iconName: "refresh"
                tooltip: "تحديث"
                pressAction: function() { ctl.refresh() }
            }
        ]
        bottomContent: Item {
            implicitHeight: 90
            implicitWidth: 300
            RadarSweep {
                anchors.right: parent.right
                anchors.top: parent.top
                width: 80
                height: 80
            }
            ColumnLayout {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                RowLayout {
                    spacing: 8
                    AnimatedCount {
                        objectName: "headerCount"
                        visible: ctl.hasData
                        number: ctl.count
                        textStyle: Theme.displaySmall
                        color: "white"
                        font.bold: true
                    }
                    AppText {
                        visible: !ctl.hasData
                        text: "—"
                        textStyle: Theme.displaySmall
                        color: "white"
                    }
                    AppText { text: "متصل"; color: "white"; textStyle: Theme.titleMedium }
                }
                RowLayout {
                    spacing: 8
                    StatusPill {
                        objectName: "radarStatus"
                        text: ctl.statusText
                        live: ctl.statusTone === "live"
                        statusColor: ctl.statusTone === "stopped" ? "#FFB4AB" : "white"
                    }
                    RelativeTimeText {
                        visible: ctl.hasData
                        prefix: "آخر تحديث "
                        time: ctl.fetchedAt
                        color: Qt.rgba(1, 1, 1, 0.85)
                    }
                }
            }
        }
    }

    SkeletonList {
        anchors.fill: parent
        visible: ctl.phase === "loading"
        rowCount: 4
        rowHeight: 96
    }

    ScrollableError {
        objectName: "radarError"
        anchors.fill: parent
        visible: ctl.phase === "error"
        title: ctl.errorTitle
        message: ctl.errorText
        onRetry: function() { ctl.refresh() }
    }

    ListView {
        id: list
        objectName: "radarList"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        visible: ctl.phase === "data"
        clip: true
        spacing: 12
        boundsBehavior: Flickable.DragOverBounds
        ScrollIndicator.vertical: ScrollIndicator { }
        onDragEnded: if (contentY < originY - 60) ctl.refresh()
        model: ctl.tileRows
        header: ColumnLayout {
            width: list.width
            spacing: 12
            Item { implicitHeight: 4 }
            StatusPill {
                objectName: "stalePill"
                visible: ctl.staleText !== ""
                text: ctl.staleText
                iconName: "wifi_off"
                statusColor: Theme.error
                Layout.maximumWidth: list.width
            }
            FadeSlideIn {
                Layout.fillWidth: true
                index: 0
                TtlCard { width: parent.width; controller: ctl }
            }
            FadeSlideIn {
                Layout.fillWidth: true
                index: 1
                SectionTitle {
                    width: parent.width
                    title: "المتصلون"
                    iconName: "group"
                    accentColor: "#6492CE"
                    pill: StatusPill { objectName: "countPill"; text: ctl.countPill; statusColor: "#6492CE" }
                }
            }
            StatusPill {
                objectName: "leasePill"
                visible: ctl.leaseText !== ""
                text: ctl.leaseText
                iconName: "info"
                statusColor: "#B4802F"
                Layout.maximumWidth: list.width
            }
            RowLayout {
                objectName: "searchRow"
                Layout.fillWidth: true
                visible: ctl.count > 0
                spacing: 8
                TextField {
                    id: search
                    objectName: "radarSearch"
                    Layout.fillWidth: true
                    placeholderText: "بحث: مستخدم، IP، MAC، جهاز، كارت"
                    text: ctl.query
                    onTextEdited: ctl.query = text
                    rightPadding: ctl.query !== "" ? 40 : 12
                    ToolButton {
                        visible: ctl.query !== ""
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        Icon { anchors.centerIn: parent; name: "close"; size: 18; color: Theme.onSurfaceVariant }
                        onClicked: ctl.query = ""
                    }
                }
                ToolButton {
                    id: sortButton
                    objectName: "sortButton"
                    ToolTip.visible: hovered
                    ToolTip.text: ctl.sortTooltip
                    Icon { anchors.centerIn: parent; name: "sort"; size: 22; color: Theme.onSurface }
                    onClicked: sortMenu.popup(sortButton, 0, sortButton.height)
                    Menu {
                        id: sortMenu
                        Repeater {
                            model: ctl.sortLabels
                            delegate: MenuItem {
                                text: modelData
                                checkable: true
                                checked: ctl.sort === index
                                onTriggered: ctl.sort = index
                            }
                        }
                    }
                }
            }
            EmptyState {
                objectName: "radarEmpty"
                Layout.fillWidth: true
                visible: ctl.emptyTitle !== ""
                iconName: ctl.count === 0 ? "wifi_tethering_off" : "search_off"
                title: ctl.emptyTitle
                subtitle: ctl.emptySubtitle
            }
            Item { implicitHeight: 0 }
        }
        delegate: Item {
            width: list.width
            implicitHeight: Math.max(leftTile.implicitHeight, rightTile.visible ? rightTile.implicitHeight : 0)
            height: implicitHeight
            FadeSlideIn {
                anchors.fill: parent
                index: model.index + 2
                UserTile {
                    id: leftTile
                    width: ctl.columns > 1 ? (parent.width - 12) / 2 : parent.width
                    anchors.left: parent.left
                    tileData: model.left
                    controller: ctl
                }
                UserTile {
                    id: rightTile
                    visible: ctl.columns > 1 && model.right.key !== undefined
                    width: (parent.width - 12) / 2
                    anchors.right: parent.right
                    tileData: model.right
                    controller: ctl
                }
            }
        }
        footer: AppText {
            objectName: "radarHint"
            width: list.width
            visible: ctl.tiles.count > 0
            topPadding: 12
            bottomPadding: 24
            horizontalAlignment: Text.AlignHCenter
            text: "اسحب البطاقة للفصل • اضغط مطوّلاً لإعادة تعيين MAC Cookie"
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
}
