import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.HotspotUsers

// Many users removed from the router at once, chosen by kind and by when their cards were
// generated, behind a confirmation in which their number is typed.
Drawer {
    id: sheet
    objectName: "routerBulkDeleteSheet"
    property var reply
    readonly property alias controller: bulk
    readonly property real windowHeight: parent ? parent.height : 800

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: Math.min(windowHeight * 0.95, body.implicitHeight + topPadding + 28)
    onClosed: reply.give()

    RouterBulkDeleteController { id: bulk; objectName: "controller" }

    component ChoiceChips: Flow {
        id: flow
        property var chips: []
        signal chosen(int value)
        spacing: 8
        Repeater {
            model: flow.chips
            AppChip {
                required property var modelData
                label: modelData.label
                selected: modelData.selected
                tapAction: function() { flow.chosen(modelData.value) }
            }
        }
    }

    contentItem: Flickable {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        contentHeight: body.implicitHeight
        clip: true
        ColumnLayout {
            id: body
            x: 20
            width: parent.width - 40
            spacing: 12
            RowLayout {
                spacing: 10
                Icon { name: "delete_sweep"; size: 24; color: Theme.error }
                AppText { text: "حذف جماعي من الراوتر"; textStyle: Theme.titleMedium }
            }
            AppText { Layout.fillWidth: true; text: bulk.intro; textStyle: Theme.bodyMedium; wrapMode: Text.Wrap }
            AppText { text: "أيّ الكروت"; textStyle: Theme.titleSmall }
            ChoiceChips { objectName: "scopeChips"; Layout.fillWidth: true; chips: bulk.scopeChips; onChosen: function(v) { bulk.setScope(v) } }
            AppText { text: "متى وُلّدت"; textStyle: Theme.titleSmall }
            ChoiceChips { objectName: "ageChips"; Layout.fillWidth: true; chips: bulk.ageChips; onChosen: function(v) { bulk.setAge(v) } }
            AppText {
                objectName: "ageNote"
                visible: bulk.ageNote !== ""
                Layout.fillWidth: true
                text: bulk.ageNote
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                AppText { Layout.fillWidth: true; text: "استثنِ المتصلين الآن"; textStyle: Theme.bodyMedium }
                Switch { objectName: "skipOnline"; checked: bulk.skipOnline; onToggled: bulk.skipOnline = checked }
            }
            Divider { Layout.fillWidth: true }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                StatusPill { objectName: "matchPill"; text: bulk.pillText; statusColor: bulk.pillColor }
                AppText {
                    objectName: "matchPreview"
                    Layout.fillWidth: true
                    // Names are Latin: the mark starts the list at the reading side.
                    text: "\u200F" + bulk.preview
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            DangerButton {
                objectName: "bulkDeleteButton"
                Layout.fillWidth: true
                text: bulk.deleteText
                enabled: bulk.matchingCount > 0
                onClicked: {
                    const q = bulk.question()
                    if (q.title === undefined) return
                    const dialog = confirmDialog.createObject(sheet.parent, { heading: q.title, body: q.body, fieldLabel: q.label })
                    dialog.open()
                }
            }
        }
    }

    Component {
        id: confirmDialog
        Dialog {
            id: dialog
            objectName: "bulkConfirmDialog"
            // The question stands beside the delete icon, not in the dialog's own title.
            property string heading
            property string body
            property string fieldLabel
            property bool go: false
            anchors.centerIn: parent
            modal: true
            width: Math.min(parent ? parent.width - 48 : 480, 480)
            onOpened: typed.forceActiveFocus()
            onClosed: {
                if (go && sheet.visible) { bulk.confirm(); sheet.close() }
                destroy()
            }
            contentItem: ColumnLayout {
                LayoutMirroring.enabled: true
                LayoutMirroring.childrenInherit: true
                spacing: 10
                RowLayout {
                    Icon { name: "delete_forever"; size: 22; color: Theme.error }
                    AppText { objectName: "bulkConfirmTitle"; Layout.fillWidth: true; text: dialog.heading; textStyle: Theme.titleSmall; wrapMode: Text.Wrap }
                }
                AppText { Layout.fillWidth: true; text: dialog.body; textStyle: Theme.bodyMedium; wrapMode: Text.Wrap }
                TextField {
                    id: typed
                    objectName: "typedCount"
                    Layout.fillWidth: true
                    label: dialog.fieldLabel
                    inputMethodHints: Qt.ImhDigitsOnly
                }
            }
            footer: DialogButtonBox {
                LayoutMirroring.enabled: true
                Button { text: "إلغاء"; flat: true; onClicked: dialog.close() }
                DangerButton {
                    objectName: "deleteForever"
                    text: "حذف نهائياً"
                    enabled: bulk.confirmEnabled(typed.text)
                    onClicked: { dialog.go = true; dialog.close() }
                }
            }
        }
    }
}
