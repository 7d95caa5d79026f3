import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Vault

// Deletes every card of the chosen statuses and age over all batches, after a confirmation.
// Takes the height it needs, up to the window's. Made for one use by showBulkDeleteSheet.
Drawer {
    id: sheet
    objectName: "bulkDeleteSheet"
    readonly property alias controller: bulk
    readonly property real windowHeight: parent ? parent.height : 800

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: Math.min(windowHeight, body.implicitHeight + topPadding + 28)
    onClosed: bulk.markClosed()

    BulkDeleteController {
        id: bulk
        objectName: "controller"
        onFinished: sheet.close()
        onConfirmRequested: function(title, text) {
            const dialog = askDialog.createObject(sheet.parent, { title: title, text: text })
            dialog.answered.connect(function(v) { bulk.answer(v === "yes") })
            dialog.open()
        }
    }

    Component {
        id: askDialog
        AskDialog {
            answers: [{ label: "تراجع", value: "", kind: "text" }, { label: "حذف نهائي", value: "yes", kind: "danger" }]
        }
    }

    contentItem: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        Flickable {
            anchors.fill: parent
            contentHeight: body.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: body
                x: 20
                width: parent.width - 40
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Icon { name: "delete_sweep"; size: 26; color: Theme.error }
                    AppText {
                        Layout.fillWidth: true
                        text: "حذف جماعي"
                        textStyle: Theme.titleMedium
                    }
                }
                AppText {
                    Layout.fillWidth: true
                    text: "اختر الحالات التي تريد حذفها من كل الدفعات."
                    textStyle: Theme.bodyMedium
                    color: Theme.onSurfaceVariant
                }

                AppText { text: "الحالة"; textStyle: Theme.labelLarge }
                Flow {
                    objectName: "statusChips"
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: bulk.statusChips
                        AppChip {
                            required property var modelData
                            objectName: "statusChip" + modelData.status
                            label: modelData.label
                            selected: modelData.selected
                            iconName: modelData.selected ? "check" : ""
                            enabled: !bulk.busy
                            tapAction: function() { bulk.toggleStatus(modelData.status) }
                        }
                    }
                }

                AppText { text: "العمر"; textStyle: Theme.labelLarge }
                Flow {
                    objectName: "ageChips"
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: bulk.ageChips
                        AppChip {
                            required property var modelData
                            objectName: "ageChip" + modelData.age
                            label: modelData.label
                            selected: modelData.selected
                            enabled: !bulk.busy
                            tapAction: function() { bulk.chooseAge(modelData.age) }
                        }
                    }
                }

                RowLayout {
                    objectName: "soldWarning"
                    visible: bulk.warning
                    Layout.fillWidth: true
                    spacing: 8
                    Icon { name: "warning_amber"; size: 18; color: Theme.error }
                    AppText {
                        Layout.fillWidth: true
                        text: "اخترت كروتاً مباعة أو نشطة — قد تكون قيد الاستخدام عند عملائك الآن."
                        textStyle: Theme.bodySmall
                        color: Theme.error
                    }
                }

                Button {
                    objectName: "deleteButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    kind: "filled"
                    iconName: bulk.busy ? "" : "delete_forever"
                    text: bulk.buttonText
                    enabled: bulk.buttonEnabled
                    onClicked: bulk.remove()
                    // Filled in the error colour.
                    background: Rectangle {
                        implicitHeight: 44
                        radius: 14
                        color: parent.enabled ? Theme.danger() : Theme.faint
                    }
                    BusyIndicator {
                        visible: bulk.busy
                        running: visible
                        width: 18; height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                    }
                }
            }
        }

        SnackHost { }
    }
}
