import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Financials.Screens

// The sales report of a period picked by a preset chip or a range of days, with its totals,
// its breakdowns by profile and by reseller, and its export as CSV or PDF.
Page {
    id: screen
    objectName: "salesReportScreen"
    readonly property alias controller: report
    readonly property var presets: ["اليوم", "هذا الأسبوع", "هذا الشهر", "مخصص"]
    readonly property bool canExport: report.reportState === "data" && !report.exporting

    function close() { if (StackView.view) StackView.view.pop() }
    function pick(index) {
        if (index === 3) {
            const picker = rangePicker.createObject(screen, { start: report.rangeStart, end: report.rangeEnd })
            picker.open()
        } else {
            report.pick(index)
        }
    }
    function exportReport() {
        if (!canExport) return
        formatSheet.createObject(screen).open()
    }
    function exportAs(csv) {
        if (!canExport) return
        actionSheet.createObject(screen, { csv: csv }).open()
    }

    SalesReportController {
        id: report
        onMessage: function(text) { AppSnack.show(text) }
    }

    header: GradientHeader {
        title: "تقرير المبيعات"
        subtitle: report.subtitle
        iconName: "summarize"
        actions: [
            HeaderIconButton {
                objectName: "exportButton"
                iconName: "ios_share"
                tooltip: "تصدير"
                enabled: screen.canExport
                pressAction: function() { screen.exportReport() }
            },
            HeaderIconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { screen.close() }
            }
        ]
        bottomContent: RowLayout {
            spacing: 8
            StatTile {
                objectName: "netRevenueTile"
                Layout.fillWidth: true
                glass: true
                label: "صافي الإيراد"
                iconName: "trending_up"
                value: report.netRevenue
                suffix: report.suffix
            }
            StatTile {
                objectName: "profitTile"
                Layout.fillWidth: true
                glass: true
                label: "الربح"
                iconName: "savings"
                value: report.profit
                suffix: report.suffix
            }
        }
    }
    background: Rectangle { color: Theme.surface }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: chips.implicitHeight + 20
            contentWidth: chips.implicitWidth + 32
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: chips
                x: 16
                y: 12
                spacing: 8
                Repeater {
                    model: screen.presets
                    AppChip {
                        required property string modelData
                        required property int index
                        objectName: "preset" + index
                        label: modelData
                        selected: report.preset === index
                        iconName: index === 3 ? "date_range" : ""
                        TapHandler { onTapped: screen.pick(index) }
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            SkeletonList {
                anchors.fill: parent
                visible: report.reportState === "loading"
                header: true
                rowCount: 5
            }
            ScrollableError {
                objectName: "reportError"
                anchors.fill: parent
                anchors.margins: 16
                visible: report.reportState === "error"
                title: "تعذّر إنشاء التقرير"
                message: report.error
                onDragEnded: if (contentY < -72) report.pullRefresh()
            }
            PartLoader {
                anchors.fill: parent
                active: report.reportState === "data"
                sourceComponent: reportBody
            }
        }
    }

    Component {
        id: reportBody
        Flickable {
            id: body
            objectName: "reportBody"
            readonly property var b: report.body
            clip: true
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragOverBounds
            contentWidth: width
            contentHeight: Math.max(column.implicitHeight + 40, height + 1)
            ScrollIndicator.vertical: ScrollIndicator { }
            onDragEnded: if (contentY < -72) report.pullRefresh()

            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 4
                width: 28
                height: 28
                visible: report.refreshing
                running: visible
            }

            ColumnLayout {
                id: column
                x: 16
                y: 16
                width: body.width - 32
                spacing: 14

                FadeSlideIn {
                    index: 0
                    Layout.fillWidth: true
                    RowLayout {
                        width: parent.width
                        spacing: 10
                        StatTile {
                            objectName: "soldCardsTile"
                            Layout.fillWidth: true
                            label: "كروت مباعة"; iconName: "confirmation_number"; accentColor: "#3E8A6B"
                            value: body.b.soldCards
                        }
                        StatTile {
                            objectName: "refundedCardsTile"
                            Layout.fillWidth: true
                            label: "كروت مسترجعة"; iconName: "undo"; accentColor: Theme.error
                            value: body.b.refundedCards
                        }
                    }
                }
                FadeSlideIn {
                    index: 1
                    Layout.fillWidth: true
                    SectionCard {
                        objectName: "totalsCard"
                        width: parent.width
                        title: "الإجماليات"
                        iconName: "functions"
                        accentColor: "#14498E"
                        trailing: StatusPill { text: body.b.saleCountText; statusColor: "#14498E" }
                        ColumnLayout {
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: body.b.lines
                                Loader {
                                    required property var modelData
                                    Layout.fillWidth: true
                                    sourceComponent: modelData.divider ? dividerLine : valueLine
                                    property var entry: modelData
                                }
                            }
                        }
                    }
                }
                FadeSlideIn {
                    index: 2
                    Layout.fillWidth: true
                    ColumnLayout {
                        width: parent.width
                        spacing: 14
                        Breakdown { objectName: "byProfile"; Layout.fillWidth: true; visible: body.b.hasSales; data_: body.b.byProfile }
                        Breakdown { objectName: "byReseller"; Layout.fillWidth: true; visible: body.b.hasSales; data_: body.b.byReseller }
                        EmptyState {
                            objectName: "noSales"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 200
                            visible: !body.b.hasSales
                            iconName: "receipt_long"
                            title: "لا مبيعات في هذه الفترة"
                            subtitle: "اختر فترة أخرى"
                        }
                    }
                }
                FadeSlideIn {
                    index: 3
                    Layout.fillWidth: true
                    RowLayout {
                        width: parent.width
                        spacing: 10
                        Button {
                            objectName: "exportCsvButton"
                            Layout.fillWidth: true
                            kind: "outlined"
                            iconName: "table_chart"
                            text: "تصدير CSV"
                            enabled: !report.exporting
                            onClicked: screen.exportAs(true)
                        }
                        Button {
                            objectName: "exportPdfButton"
                            Layout.fillWidth: true
                            iconName: "picture_as_pdf"
                            text: "تصدير PDF"
                            enabled: !report.exporting
                            onClicked: screen.exportAs(false)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: valueLine
        RowLayout {
            readonly property var e: parent ? parent.entry : ({})
            spacing: 8
            Text {
                Layout.fillWidth: true
                text: e.label || ""
                font: Theme.textStyle(13.5, 1.3, e.bold ? 700 : 400).font
                color: e.bold ? Theme.onSurface : Theme.outline
                textFormat: Text.PlainText
            }
            Text {
                text: e.value || ""
                font: Theme.textStyle(13.5, 1.3, e.bold ? 700 : 600).font
                color: e.tone === "error" ? Theme.error : e.tone === "good" ? Theme.readableAccent("#3E8A6B") : Theme.onSurface
                textFormat: Text.PlainText
            }
        }
    }
    Component { id: dividerLine; Divider { } }

    component Breakdown: SectionCard {
        id: card
        property var data_: ({})
        title: data_.title || ""
        iconName: data_.iconName || "sell"
        accentColor: data_.accent || "#5A8CCD"
        trailing: StatusPill { text: card.data_.countText || "0"; statusColor: card.accentColor }
        ColumnLayout {
            width: parent.width
            spacing: 12
            Repeater {
                model: card.data_.rows || []
                ColumnLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            Layout.fillWidth: true
                            text: modelData.label
                            font: Theme.textStyle(13.5, 1.3, 600).font
                            color: Theme.onSurface
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                        Text {
                            text: modelData.value
                            font: Theme.textStyle(13.5, 1.3, 700).font
                            color: Theme.readableAccent(card.accentColor)
                            textFormat: Text.PlainText
                        }
                    }
                    AppProgressBar { Layout.fillWidth: true; value: modelData.fraction; color: card.accentColor; barHeight: 6 }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.detail
                        font: Theme.textStyle(11.5, 1.3).font
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }

    // ---- sheets and dialogs ----

    component SheetEntry: ItemDelegate {
        id: entry
        property string label
        property string iconName
        Layout.fillWidth: true
        contentItem: Row {
            spacing: 14
            Icon { name: entry.iconName; size: 22; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.label
                font: Theme.textStyle(14, 1.3, 600).font
                color: Theme.onSurface
                textFormat: Text.PlainText
            }
        }
    }

    Component {
        id: formatSheet
        Drawer {
            id: sheet
            objectName: "formatSheet"
            edge: Qt.BottomEdge
            modal: true
            width: parent ? parent.width : 640
            height: formatBody.implicitHeight + topPadding + 24
            onClosed: destroy()
            contentItem: ColumnLayout {
                id: formatBody
                LayoutMirroring.enabled: true
                LayoutMirroring.childrenInherit: true
                spacing: 4
                Text {
                    Layout.leftMargin: 20; Layout.rightMargin: 20
                    text: "تصدير التقرير"
                    font: Theme.textStyle(16, 1.3, 700).font
                    color: Theme.onSurface
                    textFormat: Text.PlainText
                }
                SheetEntry { objectName: "formatCsv"; label: "CSV (Excel)"; iconName: "table_chart"; onClicked: { sheet.close(); screen.exportAs(true) } }
                SheetEntry { objectName: "formatPdf"; label: "PDF"; iconName: "picture_as_pdf"; onClicked: { sheet.close(); screen.exportAs(false) } }
            }
        }
    }

    Component {
        id: actionSheet
        Drawer {
            id: sheet
            objectName: "actionSheet"
            property bool csv: true
            edge: Qt.BottomEdge
            modal: true
            width: parent ? parent.width : 640
            height: actionBody.implicitHeight + topPadding + 24
            onClosed: destroy()
            contentItem: ColumnLayout {
                id: actionBody
                LayoutMirroring.enabled: true
                LayoutMirroring.childrenInherit: true
                spacing: 4
                Text {
                    Layout.leftMargin: 20; Layout.rightMargin: 20
                    text: sheet.csv ? "تصدير CSV" : "تصدير PDF"
                    font: Theme.textStyle(16, 1.3, 700).font
                    color: Theme.onSurface
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.leftMargin: 20; Layout.rightMargin: 20
                    text: report.periodLabel
                    font: Theme.textStyle(12, 1.3).font
                    color: Theme.onSurfaceVariant
                    textFormat: Text.PlainText
                }
                SheetEntry { objectName: "actionSave"; label: "حفظ"; iconName: "save"; onClicked: { sheet.close(); report.exportAs(sheet.csv, true) } }
                SheetEntry { objectName: "actionShare"; label: "مشاركة"; iconName: "share"; onClicked: { sheet.close(); report.exportAs(sheet.csv, false) } }
            }
        }
    }

    // Nothing dismisses it: it closes when the PDF is ready or has failed.
    property var progressDialog: null
    readonly property bool progressShown: report.progressShown
    onProgressShownChanged: {
        if (progressShown && !progressDialog) {
            progressDialog = progressComponent.createObject(screen)
            progressDialog.open()
        } else if (!progressShown && progressDialog) {
            progressDialog.close()
            progressDialog = null
        }
    }
    Component {
        id: progressComponent
        Dialog {
            objectName: "pdfProgressDialog"
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            width: Math.min(parent ? parent.width - 48 : 400, 400)
            closePolicy: Popup.NoAutoClose
            title: "بناء تقرير PDF"
            onClosed: destroy()
            ProgressDialogContent {
                width: parent.width
                LayoutMirroring.enabled: true
                LayoutMirroring.childrenInherit: true
                fraction: report.progressFraction
                text: report.progressText
            }
        }
    }

    Component {
        id: rangePicker
        DateRangeDialog {
            firstDate: report.firstDate
            lastDate: report.lastDate
            onAccepted: report.pickRange(start, end)
            onClosed: destroy()
        }
    }
}
