import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Vault

// The demo and unsynced batches of the active router with their check boxes; closes with the
// chosen ones. Opens at 75 % of the window and is dragged up to 95 %. Made for one use by
// showDemoCleanupSheet.
Drawer {
    id: sheet
    objectName: "cleanupSheet"
    readonly property alias controller: cleanup
    readonly property real windowHeight: parent ? parent.height : 800
    property real fraction: 0.75

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: windowHeight * fraction
    onClosed: cleanup.markClosed()

    CleanupController {
        id: cleanup
        objectName: "controller"
        onFinished: sheet.close()
    }

    contentItem: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        SheetDragArea { drawer: sheet }

        RowLayout {
            id: head
            x: 20
            width: parent.width - 40
            spacing: 10
            Icon { name: "cleaning_services"; size: 24; color: Theme.primary }
            AppText {
                Layout.fillWidth: true
                text: "تنظيف البيانات التجريبية"
                textStyle: Theme.textStyle(16, 1.3, 700, Theme.onSurface)
            }
            Button {
                objectName: "selectAll"
                visible: cleanup.selectAllText !== ""
                kind: "text"
                text: cleanup.selectAllText
                onClicked: cleanup.toggleAll()
            }
        }

        Item {
            id: middle
            anchors.top: head.bottom
            anchors.topMargin: 8
            anchors.bottom: bar.top
            width: parent.width

            SkeletonList {
                anchors.fill: parent
                visible: cleanup.phase === "loading"
                rowCount: 4
                rowHeight: 64
            }
            ErrorCard {
                objectName: "cleanupError"
                width: parent.width
                visible: cleanup.phase === "error"
                title: "تعذر قراءة المخزن"
                message: cleanup.errorText
                onRetry: function() { cleanup.retry() }
            }
            EmptyState {
                objectName: "cleanupEmpty"
                anchors.fill: parent
                visible: cleanup.phase === "empty"
                iconName: "verified"
                title: "المخزن نظيف"
                subtitle: "لا توجد دفعات تجريبية أو غير متزامنة"
            }
            ListView {
                id: list
                objectName: "candidateList"
                anchors.fill: parent
                visible: cleanup.phase === "ready"
                clip: true
                model: cleanup.rows
                ScrollIndicator.vertical: ScrollIndicator { }
                delegate: ItemDelegate {
                    id: row
                    required property var model
                    width: list.width
                    onClicked: cleanup.toggle(model.batchId)
                    contentItem: RowLayout {
                        spacing: 10
                        CheckBox {
                            checked: row.model.selected
                            onToggled: {
                                cleanup.toggle(row.model.batchId)
                                checked = Qt.binding(function() { return row.model.selected })
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                AppText {
                                    text: row.model.batchId
                                    textStyle: Theme.textStyle(14, 1.3, 700, Theme.onSurface)
                                    maximumLineCount: 1
                                }
                                StatusPill {
                                    text: row.model.demo ? "تجريبية" : "غير متزامنة"
                                    statusColor: row.model.demo ? "#E65100" : Theme.error
                                    iconName: row.model.demo ? "science" : "cloud_off"
                                }
                                Item { Layout.fillWidth: true }
                            }
                            AppText {
                                Layout.fillWidth: true
                                text: row.model.line
                                horizontalAlignment: Text.AlignLeft
                                textStyle: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                                maximumLineCount: 1
                            }
                        }
                    }
                }
            }
        }

        Item {
            id: bar
            anchors.bottom: parent.bottom
            width: parent.width
            height: deleteButton.implicitHeight + 24
            Button {
                id: deleteButton
                objectName: "deleteSelected"
                x: 20
                y: 12
                width: parent.width - 40
                kind: "filled"
                iconName: "delete_sweep"
                text: cleanup.deleteText
                enabled: cleanup.deleteEnabled
                onClicked: cleanup.submit()
                // Filled in the error colour.
                background: Rectangle {
                    implicitHeight: 44
                    radius: 14
                    color: parent.enabled ? Theme.danger() : Theme.faint
                }
            }
        }
    }
}
