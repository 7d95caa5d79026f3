import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Vault

// One stored batch: its figures and proportion bar, the information card with its history, the
// search and status chips, the cards (selectable), the bottom bar and the batch menu.
Page {
    id: screen
    objectName: "batchDetailsScreen"
    property string batchId
    property string highlightId: ""
    property string initialSearch: ""
    readonly property alias controller: ctl

    function close() { if (StackView.view && StackView.view.depth > 1) StackView.view.pop() }
    function ask(title, text, answers, done) {
        const dialog = askDialog.createObject(screen, { title: title, text: text, answers: answers })
        dialog.answered.connect(done)
        dialog.open()
        return dialog
    }
    function openCard(cardId) {
        cardSheet.sheet = ctl.cardSheet(cardId)
        cardSheet.choice = ""
        cardSheet.open()
    }
    function chooseMenu(key) {
        if (key === "reprint" || key === "reprint_available") {
            const only = key === "reprint_available"
            ask("تأكيد إعادة الطباعة", ctl.reprintQuestionText(only),
                [{ label: "إلغاء", value: "", kind: "text" }, { label: "نعم، أعد الطباعة", value: "yes", kind: "filled" }],
                function(v) { if (v === "yes") ctl.reprint(only) })
        } else if (key === "note") {
            const dialog = noteDialog.createObject(screen, { initialText: ctl.note() })
            dialog.open()
        } else if (key === "delete") {
            ask("حذف الدفعة نهائياً؟", ctl.deleteBatchQuestionText(),
                [{ label: "إلغاء", value: "", kind: "text" }, { label: "حذف نهائي", value: "yes", kind: "danger" }],
                function(v) { if (v === "yes") ctl.deleteBatch() })
        } else {
            ctl.menu(key)
        }
    }
    function cancelSelection() {
        const q = ctl.cancelQuestion()
        ask(q.title, q.text, [{ label: "تراجع", value: "", kind: "text" },
                              { label: "إلغاء بدون استرجاع", value: "plain", kind: "text" },
                              { label: "إلغاء مع استرجاع", value: "refund", kind: "filled" }],
            function(v) { if (v !== "") ctl.cancelSelected(v === "refund") })
    }
    function askDelete(question, done) {
        ask(question.title, question.text,
            [{ label: "تراجع", value: "", kind: "text" }, { label: "حذف نهائي", value: "yes", kind: "danger" }],
            function(v) { if (v === "yes") done() })
    }
    function deleteSelection() { askDelete(ctl.deleteQuestion(), function() { ctl.deleteSelected() }) }
    function deleteCard(cardId) { askDelete(ctl.deleteQuestion(1), function() { ctl.deleteCard(cardId) }) }

    BatchDetailsController {
        id: ctl
        batchId: screen.batchId
        highlightId: screen.highlightId
        initialSearch: screen.initialSearch
        host: screen
        onRefreshed: cardList.refreshing = false
        onLeaveRequested: screen.close()
        onSetTimeRequested: setTimeDialog.createObject(screen).open()
        onPreviewReady: function(title, fileName, pages) {
            AppNavigator.push(previewPage, { title: title, fileName: fileName, pages: pages })
        }
        onEditPlaceholderRequested: function(title) { editPlaceholder.title = title; editPlaceholder.open() }
    }

    Keys.onEscapePressed: screen.close()
    Keys.onBackPressed: screen.close()
    background: Rectangle { color: Theme.surface }

    header: GradientHeader {
        visible: ctl.phase === "ready"
        title: screen.batchId
        subtitle: ctl.headerLine
        iconName: "layers"
        actions: [
            HeaderIconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { screen.close() }
            },
            HeaderIconButton {
                id: menuButton
                objectName: "batchMenuButton"
                iconName: "more_vert"
                tooltip: "إجراءات الدفعة"
                pressAction: function() { batchMenu.popup(menuButton, 0, menuButton.height) }
            }
        ]
        bottomContent: ColumnLayout {
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                StatTile {
                    objectName: "availableTile"; Layout.fillWidth: true; glass: true
                    label: "متاح"; valueText: ctl.availableText; iconName: "confirmation_number"
                    TapHandler { onTapped: ctl.setStatusFilter(-1) }
                }
                StatTile {
                    objectName: "soldTile"; Layout.fillWidth: true; glass: true
                    label: "مباع"; valueText: ctl.soldText; iconName: "point_of_sale"
                    TapHandler { onTapped: ctl.setStatusFilter(2) }
                }
                StatTile {
                    objectName: "consumedTile"; Layout.fillWidth: true; glass: true
                    label: "مستهلك"; valueText: ctl.consumedText; iconName: "done_all"
                    TapHandler { onTapped: ctl.setStatusFilter(4) }
                }
            }
            Item {
                objectName: "proportionBar"
                visible: ctl.segments.length > 0
                Layout.fillWidth: true
                implicitHeight: 8
                Rectangle {
                    anchors.fill: parent
                    radius: 4
                    color: Theme.alpha("white", 0.2)
                    clip: true
                    Row {
                        anchors.fill: parent
                        Repeater {
                            model: ctl.segments
                            Rectangle {
                                required property var modelData
                                height: parent.height
                                width: parent.width * modelData.fraction
                                color: modelData.color
                            }
                        }
                    }
                }
            }
        }
    }

    Menu {
        id: batchMenu
        objectName: "batchMenu"
        Instantiator {
            model: ctl.menuEntries
            onObjectAdded: function(index, object) { batchMenu.insertItem(index, object) }
            onObjectRemoved: function(index, object) { batchMenu.removeItem(object) }
            delegate: MenuItem {
                required property var modelData
                objectName: "menu_" + modelData.key
                text: modelData.label
                contentItem: AppText {
                    text: modelData.label
                    textStyle: Theme.textStyle(13, 1.35, 600, modelData.danger ? "#B4554D" : Theme.onSurface)
                }
                onTriggered: screen.chooseMenu(modelData.key)
            }
        }
    }

    SkeletonList {
        objectName: "skeleton"
        anchors.fill: parent
        visible: ctl.phase === "loading"
        header: true
        rowCount: 6
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        visible: ctl.phase === "error" || ctl.phase === "missing"
        RowLayout {
            HeaderIconButton { iconName: "arrow_back"; tooltip: "رجوع"; pressAction: function() { screen.close() } }
        }
        ErrorCard {
            objectName: "batchError"
            visible: ctl.phase === "error"
            Layout.fillWidth: true
            title: "تعذّر تحميل الدفعة"
            message: ctl.errorText
            onRetry: function() { ctl.retryBatch() }
        }
        EmptyState {
            objectName: "batchMissing"
            visible: ctl.phase === "missing"
            Layout.fillWidth: true
            Layout.fillHeight: true
            iconName: "layers_clear"
            title: "الدفعة غير موجودة"
        }
        Item { Layout.fillHeight: true; visible: ctl.phase === "error" }
    }

    ListView {
        id: cardList
        objectName: "cardList"
        // No current row: the view gives its current row the focus whenever that row is made
        // anew (its rows change as the search is typed), and the search field in the header would
        // lose it. The view picks row 0 again when it gets its rows, hence the reset.
        currentIndex: -1
        onCountChanged: currentIndex = -1
        anchors.top: parent.top
        anchors.bottom: bottomBar.top
        width: parent.width
        visible: ctl.phase === "ready"
        clip: true
        spacing: 8
        cacheBuffer: 600
        boundsBehavior: Flickable.DragOverBounds
        model: ctl.cardsPhase === "ready" ? ctl.cards : null
        ScrollIndicator.vertical: ScrollIndicator { }
        property bool refreshing: false
        PullToRefresh {
            target: cardList
            refreshing: cardList.refreshing
            onRefresh: { cardList.refreshing = true; ctl.refresh() }
        }
        // The information card above the rows grows as the batch's facts and history arrive, which
        // moves the list's origin and not its position: a list at its top follows the origin, so
        // the card is not left half under the header. One scrolled down keeps its place.
        property bool atTop: true
        onContentYChanged: atTop = contentY <= originY + 0.5
        onOriginYChanged: if (atTop && !moving) contentY = originY

        header: Item {
            width: cardList.width
            height: top.implicitHeight + 24
            ColumnLayout {
                id: top
                x: 16
                y: 14
                width: parent.width - 32
                spacing: 12
                BatchInfoCard {
                    Layout.fillWidth: true
                    details: screen.controller
                    onSyncRequested: ctl.menu("resync")
                }
                TextField {
                    id: search
                    objectName: "cardSearch"
                    Layout.fillWidth: true
                    placeholderText: "بحث بالمستخدم أو المعرّف أو التسلسل"
                    prefixIconName: "search"
                    suffixIconName: text !== "" ? "clear" : ""
                    suffixAction: text !== "" ? function() { search.text = "" } : null
                    Component.onCompleted: if (screen.initialSearch.trim() !== "") text = screen.initialSearch.trim()
                    onTextChanged: ctl.setQuery(text)
                }
                Flickable {
                    objectName: "statusChips"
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
                            Rectangle {
                                required property var modelData
                                objectName: "statusChip" + modelData.status
                                height: 34
                                width: chipLabel.implicitWidth + (modelData.selected ? 44 : 34)
                                radius: 12
                                color: modelData.selected ? modelData.color : "transparent"
                                border.width: 1
                                border.color: Theme.alpha(modelData.color, 0.35)
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 6
                                    Icon {
                                        visible: modelData.selected
                                        name: "check"; size: 16; color: "white"
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Rectangle {
                                        visible: !modelData.selected
                                        width: 8; height: 8; radius: 4
                                        color: modelData.color
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    AppText {
                                        id: chipLabel
                                        text: modelData.label
                                        textStyle: Theme.textStyle(12, 1.25, modelData.selected ? 700 : 600,
                                                                   modelData.selected ? "white" : Theme.onSurface)
                                    }
                                }
                                TapHandler { onTapped: ctl.setStatusFilter(modelData.status) }
                            }
                        }
                    }
                }
                SkeletonList {
                    visible: ctl.cardsPhase === "loading"
                    interactive: false
                    Layout.fillWidth: true
                    Layout.preferredHeight: 6 * rowHeight + 24
                    rowCount: 6
                    inset: ({ left: 0, top: 0, right: 0, bottom: 0 })
                }
                ErrorCard {
                    objectName: "cardsError"
                    visible: ctl.cardsPhase === "error"
                    Layout.fillWidth: true
                    title: "تعذّر تحميل الكروت"
                    message: ctl.cardsErrorText
                    onRetry: function() { ctl.refresh() }
                }
                EmptyState {
                    objectName: "cardsEmpty"
                    visible: ctl.cardsPhase === "ready" && ctl.cards.count === 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: 200
                    iconName: "style"
                    title: ctl.emptyTitle
                    subtitle: ctl.emptySubtitle
                }
            }
        }

        delegate: FadeSlideIn {
            required property var model
            required property int index
            x: 16
            width: cardList.width - 32
            implicitHeight: cardTile.implicitHeight
            CardTile {
                id: cardTile
                width: parent.width
                card: model
                onTapped: screen.openCard(model.cardId)
                onSelectionChanged: function(selected) { ctl.setSelected(model.cardId, selected) }
            }
        }
        footer: Item { width: 1; height: 16 }
    }

    BatchBottomBar {
        id: bottomBar
        visible: ctl.phase === "ready"
        anchors.bottom: parent.bottom
        width: parent.width
        details: screen.controller
        onReprint: screen.chooseMenu("reprint")
        onCancelSelection: screen.cancelSelection()
        onDeleteSelection: screen.deleteSelection()
    }

    CardActionsSheet {
        id: cardSheet
        onChosen: function(cardId, choice) {
            if (choice === "delete") screen.deleteCard(cardId)
            else if (choice !== "") ctl.cardAction(cardId, choice)
        }
    }

    Drawer {
        id: editPlaceholder
        objectName: "cardEditPlaceholder"
        property string title
        edge: Qt.BottomEdge
        width: screen.width
        height: editColumn.implicitHeight + topPadding + 32
        contentItem: ColumnLayout {
            id: editColumn
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            EmptyState {
                Layout.fillWidth: true
                Layout.preferredHeight: 160
                iconName: "tune"
                title: editPlaceholder.title
            }
        }
    }

    Dialog {
        id: progress
        objectName: "progressDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        width: Math.min(parent ? parent.width - 48 : 420, 420)
        visible: ctl.building || ctl.editReading
        title: ctl.building ? "بناء PDF لإعادة الطباعة" : ""
        contentItem: Item {
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            implicitHeight: ctl.building ? buildProgress.implicitHeight : readingRow.implicitHeight
            ProgressDialogContent {
                id: buildProgress
                visible: ctl.building
                width: parent.width
                fraction: ctl.buildFraction
                text: ctl.buildText
            }
            RowLayout {
                id: readingRow
                visible: ctl.editReading
                spacing: 12
                BusyIndicator { running: visible; implicitWidth: 24; implicitHeight: 24 }
                AppText { text: "قراءة الكارت من الراوتر…" }
            }
        }
    }

    Component { id: askDialog; AskDialog { } }
    Component {
        id: noteDialog
        NoteDialog { onSaved: function(text) { ctl.saveNote(text) } }
    }
    Component {
        id: setTimeDialog
        SetTimeDialog { onAnswered: function(yes, amount, unit) { ctl.answerSetTime(yes, amount, unit) } }
    }
    Component {
        id: previewPage
        ReprintPreviewPage { details: screen.controller }
    }
}
