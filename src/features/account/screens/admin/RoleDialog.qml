import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The roles an account may be given, its current one marked; choosing one closes the dialog with
// that role's name. "إلغاء" or any other way out answers nothing.
Dialog {
    id: dialog
    objectName: "roleDialog"
    // [{ role, label, description, selected }]
    property var options: []
    signal answered(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    onClosed: answered(undefined)

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 4
        Repeater {
            model: dialog.options
            ItemDelegate {
                id: option
                required property var modelData
                objectName: "role_" + modelData.role
                Layout.fillWidth: true
                onClicked: { dialog.answered(option.modelData.role); dialog.close() }
                contentItem: RowLayout {
                    spacing: 12
                    Icon {
                        Layout.alignment: Qt.AlignTop
                        name: option.modelData.selected ? "radio_button_checked" : "radio_button_unchecked"
                        size: 22
                        color: option.modelData.selected ? Theme.primary : Theme.onSurfaceVariant
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        AppText {
                            Layout.fillWidth: true
                            text: option.modelData.label
                            textStyle: Theme.textStyle(14, 1.3, 700)
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: option.modelData.description
                            textStyle: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        alignment: Qt.AlignLeft
        Button {
            text: "إلغاء"
            flat: true
            onClicked: { dialog.answered(undefined); dialog.close() }
        }
    }
}
