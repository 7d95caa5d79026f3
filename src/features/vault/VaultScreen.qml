import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Routers
import Tavix.Financials
import Tavix.Vault

// The card vault: totals, the print and text filters, status counters, the pending router
// removals, the demo banner and the batches of the view scope in pages of 200.
Page {
    id: screen
    objectName: "vaultScreen"
    readonly property alias controller: vault
    property bool shown: true

    function close() { if (StackView.view && StackView.view.depth > 1) StackView.view.pop() }
    function openBatch(batchId) {
        AppNavigator.push("qrc:/Tavix/Vault/BatchDetailsScreen.qml", { batchId: batchId })
    }
    function sell(batchId) {
        SellCards.show(screen, batchId, vault.availableOf(batchId), [], function(result) { })
    }
    function openRouterCheck() {
        if (!vault.routerIsDemo()) {
            vault.openRouterCheck(screen)
            return
        }
        const dialog = noRouterDialog.createObject(screen)
        dialog.answered.connect(function(v) { if (v === "settings" && screen.shown) AppNavigator.openRouterSettings() })
        dialog.open()
    }
    Component.onDestruction: shown = false

    Component {
        id: noRouterDialog
        AskDialog {
            objectName: "noRouterDialog"
            title: "لا يوجد راوتر محفوظ"
            iconName: "science"
            iconColor: "#E65100"
            text: "المزامنة تحتاج راوتراً حقيقياً. اضبط عنوان الراوتر واحفظه من الإعدادات."
            answers: [{ label: "إغلاق", value: "", kind: "text" }, { label: "فتح الإعدادات", value: "settings", kind: "filled" }]
        }
    }

    VaultScreenController {
        id: vault
        onRefreshed: list.refreshing = false
    }

    Keys.onEscapePressed: screen.close()
    Keys.onBackPressed: screen.close()

    header: GradientHeader {
        title: "مخزن الكروت"
        subtitle: vault.subtitle
        iconName: "inventory_2"
        badges: Row {
            spacing: 6
            DataSourceChip { }
            RouterSwitcherChip { }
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
                objectName: "lookupButton"
                iconName: "search"
                tooltip: "بحث عن كارت"
                pressAction: function() {
                    AppNavigator.push("qrc:/Tavix/Vault/CardLookupScreen.qml")
                }
            },
            HeaderIconButton {
                id: moreButton
                objectName: "moreButton"
                iconName: "more_vert"
                tooltip: "إجراءات المخزن"
                pressAction: function() { moreMenu.popup(moreButton, 0, moreButton.height) }
            }
        ]
        bottomContent: RowLayout {
            spacing: 8
            StatTile { objectName: "availableTile"; Layout.fillWidth: true; glass: true; label: "متاح"; valueText: vault.availableText; iconName: "confirmation_number" }
            StatTile { objectName: "soldTile"; Layout.fillWidth: true; glass: true; label: "مباع"; valueText: vault.soldText; iconName: "point_of_sale" }
            StatTile { objectName: "consumedTile"; Layout.fillWidth: true; glass: true; label: "مستهلك"; valueText: vault.consumedText; iconName: "done_all" }
        }
    }
    background: Rectangle { color: Theme.surface }

    Menu {
        id: moreMenu
        objectName: "vaultMenu"
        Repeater {
            model: [
                { key: "sync", label: "مزامنة مع الراوتر", subtitle: "فحص الدفعات غير المتزامنة وإعادة رفعها", ready: true },
                { key: "users", label: "مستخدمو الهوتسبوت", subtitle: "كل المستخدمين على الراوتر", ready: true },
                { key: "bulkDelete", label: "حذف جماعي", subtitle: "حذف الملغاة والمنتهية دفعةً واحدة", ready: true },
                { key: "cleanup", label: "تنظيف البيانات التجريبية", subtitle: "", ready: true },
                { key: "refresh", label: "تحديث", subtitle: "", ready: true }
            ]
            MenuItem {
                required property var modelData
                objectName: "menu_" + modelData.key
                enabled: modelData.ready
                text: modelData.label
                contentItem: Column {
                    spacing: 1
                    AppText {
                        width: parent.width
                        text: modelData.label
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
                onTriggered: {
                    if (modelData.key === "refresh") vault.refresh()
                    else if (modelData.key === "sync") screen.openRouterCheck()
                    else if (modelData.key === "bulkDelete") vault.openBulkDelete(screen)
                    else if (modelData.key === "cleanup") vault.openCleanup(screen)
                    else if (modelData.key === "users")
                        AppNavigator.push("qrc:/Tavix/HotspotUsers/HotspotUsersScreen.qml", { initialFilter: "all" })
                }
            }
        }
    }

    SkeletonList {
        objectName: "skeleton"
        anchors.fill: parent
        visible: vault.loading
        rowCount: 5
        rowHeight: 96
    }

    ScrollableError {
        objectName: "loadError"
        anchors.fill: parent
        visible: vault.failed && !vault.loading
        title: "تعذّر تحميل المخزن"
        message: vault.errorText
        details: vault.errorDetails
        onRetry: function() { vault.refresh() }
    }

    ListView {
        id: list
        objectName: "batchList"
        // No current row: the view gives its current row the focus whenever that row is made
        // anew (its rows change as the search is typed), and the search field in the header would
        // lose it. The view picks row 0 again when it gets its rows, hence the reset.
        currentIndex: -1
        onCountChanged: currentIndex = -1
        anchors.fill: parent
        visible: !vault.loading && !vault.failed
        clip: true
        spacing: 10
        model: vault.batches
        cacheBuffer: 400
        ScrollIndicator.vertical: ScrollIndicator { }
        property bool refreshing: false
        PullToRefresh {
            target: list
            refreshing: list.refreshing
            onRefresh: { list.refreshing = true; vault.refresh() }
        }

        header: Item {
            width: list.width
            height: top.implicitHeight + 26
            ColumnLayout {
                id: top
                x: 16
                y: 14
                width: parent.width - 32
                spacing: 10

                TextField {
                    id: search
                    objectName: "searchField"
                    Layout.fillWidth: true
                    placeholderText: "تصفية بالمعرّف أو البروفايل"
                    prefixIconName: "filter_list"
                    suffixIconName: text !== "" ? "clear" : ""
                    suffixAction: text !== "" ? function() { search.text = "" } : null
                    onTextChanged: vault.setFilterText(text)
                    Connections {
                        target: vault
                        function onChanged() { if (vault.filterText === "" && search.text.trim() !== "") search.text = "" }
                    }
                }

                Flickable {
                    objectName: "printFilter"
                    Layout.fillWidth: true
                    implicitHeight: chips.implicitHeight
                    contentWidth: chips.implicitWidth
                    flickableDirection: Flickable.HorizontalFlick
                    clip: true
                    Row {
                        id: chips
                        spacing: 8
                        Repeater {
                            model: [
                                { label: "الكل", value: -1 },
                                { label: "غير مطبوعة", value: 0 },
                                { label: "مطبوعة", value: 1 },
                                { label: "أُعيدت طباعتها", value: 2 }
                            ]
                            AppChip {
                                required property var modelData
                                objectName: "printChip" + modelData.value
                                label: modelData.label
                                selected: vault.printFilter === modelData.value
                                tapAction: function() { vault.setPrintFilter(modelData.value) }
                            }
                        }
                    }
                }

                Flow {
                    objectName: "statusPills"
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: vault.statusPills
                        StatusPill {
                            required property var modelData
                            text: modelData.text
                            statusColor: modelData.color
                        }
                    }
                }

                Button {
                    objectName: "pendingRemovals"
                    visible: vault.pendingCount > 0
                    Layout.fillWidth: true
                    kind: "outlined"
                    accent: Theme.error
                    iconName: vault.removalsBusy ? "" : "person_remove"
                    text: vault.pendingText
                    enabled: !vault.removalsBusy
                    onClicked: vault.syncRemovals()
                    BusyIndicator {
                        visible: vault.removalsBusy
                        running: visible
                        width: 18; height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                    }
                }

                Rectangle {
                    objectName: "demoBanner"
                    visible: vault.demoText !== ""
                    Layout.fillWidth: true
                    implicitHeight: demoRow.implicitHeight + 20
                    radius: 14
                    color: Theme.alpha("#FFB300", Theme.dark ? 0.16 : 0.14)
                    border.color: Theme.alpha("#FFB300", 0.45)
                    TapHandler { onTapped: vault.openCleanup(screen) }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    RowLayout {
                        id: demoRow
                        x: 12
                        width: parent.width - 24
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        Icon { name: "science"; size: 20; color: "#E65100" }
                        AppText {
                            Layout.fillWidth: true
                            text: vault.demoText
                            textStyle: Theme.textStyle(12.5, 1.35, 600, Theme.dark ? "#FFB74D" : "#E65100")
                        }
                        AppText { text: "تنظيف"; textStyle: Theme.textStyle(12.5, 1.2, 700, Theme.dark ? "#FFB74D" : "#E65100") }
                        Icon { name: "chevron_left"; size: 18; color: Theme.dark ? "#FFB74D" : "#E65100" }
                    }
                }
            }
        }

        delegate: FadeSlideIn {
            required property var model
            required property int index
            x: 16
            width: list.width - 32
            implicitHeight: tile.implicitHeight
            BatchTile {
                id: tile
                width: parent.width
                batch: model
                onOpened: screen.openBatch(model.batchId)
                onQuickActions: quick.openFor(model.batchId)
            }
        }

        footer: Item {
            width: list.width
            height: footerColumn.implicitHeight + 32
            ColumnLayout {
                id: footerColumn
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 10
                EmptyState {
                    objectName: "emptyState"
                    visible: vault.batches.count === 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: 260
                    iconName: "inventory_2"
                    title: vault.emptyTitle
                    subtitle: vault.emptyText
                    action: vault.filtersSet ? clearButton : null
                }
                Button {
                    objectName: "loadMore"
                    visible: vault.hasMore
                    Layout.fillWidth: true
                    kind: "outlined"
                    iconName: "expand_more"
                    text: "تحميل المزيد من الدفعات"
                    onClicked: vault.loadMore()
                }
            }
        }
    }

    readonly property Item clearButton: Button {
        objectName: "clearFilters"
        kind: "text"
        iconName: "filter_alt_off"
        text: "مسح المرشّحات"
        onClicked: vault.clearFilters()
    }

    Drawer {
        id: quick
        objectName: "quickActions"
        edge: Qt.BottomEdge
        width: screen.width
        height: quickColumn.implicitHeight + 36
        property string batchId: ""
        property string choice: ""
        property var lines: ({})
        function openFor(id) {
            batchId = id
            lines = vault.quickActions(id)
            choice = ""
            open()
        }
        onClosed: {
            if (!screen.shown) return
            if (choice === "details") screen.openBatch(batchId)
            else if (choice === "sell") screen.sell(batchId)
        }
        contentItem: ColumnLayout {
            id: quickColumn
            spacing: 4
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            Item { implicitHeight: 12 }
            AppText {
                Layout.leftMargin: 20
                text: quick.lines.title || ""
                textStyle: Theme.titleMedium
            }
            AppText {
                Layout.leftMargin: 20
                text: quick.lines.subtitle || ""
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            ItemDelegate {
                objectName: "quickDetails"
                Layout.fillWidth: true
                iconName: "open_in_new"
                text: "فتح التفاصيل"
                onClicked: { quick.choice = "details"; quick.close() }
            }
            ItemDelegate {
                objectName: "quickSell"
                Layout.fillWidth: true
                iconName: "point_of_sale"
                text: "بيع كروت"
                onClicked: { quick.choice = "sell"; quick.close() }
            }
        }
    }
}
