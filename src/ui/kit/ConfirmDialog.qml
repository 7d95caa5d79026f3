import QtQuick
import QtQuick.Controls
import Tavix.Theme

// A question with "إلغاء" and a filled action, in the error colour when `danger` is set.
// `answered` tells true for the action and false for "إلغاء"; closed any other way (outside,
// Escape) it tells nothing, after an answer already given.
Dialog {
    id: dialog
    objectName: "confirmDialog"
    property string text
    property string actionLabel
    property bool danger: false
    property real maxWidth: 440
    signal answered(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : maxWidth, maxWidth)

    contentItem: AppText {
        objectName: "confirmBody"
        LayoutMirroring.enabled: true
        text: dialog.text
        textStyle: Theme.bodyMedium
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button {
            objectName: "cancelButton"
            text: "إلغاء"
            flat: true
            onClicked: { dialog.answered(false); dialog.close() }
        }
        DangerButton {
            objectName: "confirmButton"
            text: dialog.actionLabel
            danger: dialog.danger
            onClicked: { dialog.answered(true); dialog.close() }
        }
    }
    onClosed: answered(undefined)
}
