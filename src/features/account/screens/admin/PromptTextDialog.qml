import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The one-field prompt: the title, one field (focused at once, up to 3 lines), "إلغاء" and a
// filled button with the action's label. Answers the field's text, or nothing when closed any
// other way.
Dialog {
    id: dialog
    objectName: "promptTextDialog"
    property string label
    property string actionLabel
    property string text
    signal answered(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 460, 460)
    onOpened: field.area.forceActiveFocus()
    onClosed: answered(undefined)

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        AdminTextArea {
            id: field
            objectName: "promptField"
            Layout.fillWidth: true
            label: dialog.label
            text: dialog.text
            lines: 3
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button {
            text: "إلغاء"
            flat: true
            onClicked: { dialog.answered(undefined); dialog.close() }
        }
        Button {
            objectName: "promptAction"
            text: dialog.actionLabel
            onClicked: { dialog.answered(field.text); dialog.close() }
        }
    }
}
