import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Vault

// The unsynced batches of the active router against its users, with their upload or confirm
// and "sync all". Opens at 70 % of the window and is dragged up to 95 %. Made for one use by
// showRouterCheckSheet.
Drawer {
    id: sheet
    objectName: "routerCheckSheet"
    readonly property alias controller: check
    readonly property real windowHeight: parent ? parent.height : 800
    property real fraction: 0.7

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: windowHeight * fraction
    onClosed: check.markClosed()

    RouterCheckController { id: check; objectName: "controller" }

    contentItem: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        SheetDragArea { drawer: sheet; low: 0.7 }

        RowLayout {
            id: head
            x: 20
            width: parent.width - 40
            spacing: 10
            Icon { name: "sync"; size: 24; color: Theme.primary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                AppText {
                    Layout.fillWidth: true
                    text: "مزامنة المخزن مع الراوتر"
                    textStyle: Theme.textStyle(16, 1.3, 700, Theme.onSurface)
                }
                AppText {
                    Layout.fillWidth: true
                    text: check.subtitle
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                }
            }
            ToolButton {
                objectName: "recheck"
                iconName: "refresh"
                iconColor: Theme.onSurfaceVariant
                enabled: check.phase !== "loading"
                onClicked: check.recheck()
                ToolTip.visible: hovered
                ToolTip.text: "إعادة الفحص"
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
                visible: check.phase === "loading"
                rowCount: 3
                rowHeight: 64
            }
            ErrorCard {
                objectName: "checkError"
                width: parent.width
                visible: check.phase === "error"
                title: "تعذرت المقارنة مع الراوتر"
                message: check.errorText
                onRetry: function() { check.recheck() }
            }
            EmptyState {
                objectName: "checkEmpty"
                anchors.fill: parent
                visible: check.phase === "empty"
                iconName: "cloud_done"
                title: "كل الدفعات متزامنة"
                subtitle: "لا توجد دفعات بانتظار الرفع إلى الراوتر"
            }
            ListView {
                id: list
                objectName: "checkList"
                anchors.fill: parent
                visible: check.phase === "ready"
                clip: true
                model: check.rows
                ScrollIndicator.vertical: ScrollIndicator { }
                delegate: Item {
                    id: row
                    required property var model
                    width: list.width
                    implicitHeight: line.implicitHeight + 20
                    RowLayout {
                        id: line
                        x: 20
                        width: parent.width - 40
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Icon {
                            name: row.model.attention ? "cloud_upload" : "cloud_done"
                            size: 24
                            color: row.model.conflict ? Theme.error : Theme.primary
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            AppText {
                                Layout.fillWidth: true
                                text: row.model.title
                                textStyle: Theme.textStyle(14, 1.3, 700, Theme.onSurface)
                                maximumLineCount: 1
                                horizontalAlignment: Text.AlignLeft
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 4
                                Icon {
                                    visible: row.model.hasResult
                                    name: row.model.ok ? "check_circle" : "error"
                                    size: 14
                                    color: row.model.ok ? Theme.success() : Theme.error
                                }
                                AppText {
                                    Layout.fillWidth: true
                                    text: row.model.subtitle
                                    textStyle: Theme.bodySmall
                                    color: Theme.onSurfaceVariant
                                }
                            }
                        }
                        BusyIndicator {
                            visible: row.model.busy
                            running: visible
                            implicitWidth: 22
                            implicitHeight: 22
                        }
                        Button {
                            objectName: "rowButton_" + row.model.batchId
                            visible: row.model.button !== ""
                            kind: "tonal"
                            text: row.model.button
                            onClicked: check.resyncOne(row.model.batchId)
                        }
                    }
                }
            }
        }

        Item {
            id: bar
            anchors.bottom: parent.bottom
            width: parent.width
            height: check.phase === "ready" ? syncAll.implicitHeight + 24 : 0
            Button {
                id: syncAll
                objectName: "syncAll"
                visible: check.phase === "ready"
                x: 20
                y: 12
                width: parent.width - 40
                kind: "filled"
                iconName: "sync"
                text: "مزامنة الكل"
                enabled: !check.anyBusy
                onClicked: check.resyncAll()
            }
        }

        SnackHost { }
    }
}
