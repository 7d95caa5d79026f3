import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// A question with "إلغاء" (false) and a filled action (true); closed otherwise, it answers
// nothing.
Dialog {
    id: dialog
    objectName: "confirmDialog"
    property string text
    property string actionLabel
    signal answered(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 440, 440)

    contentItem: AppText {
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
        Button {
            objectName: "confirmButton"
            text: dialog.actionLabel
            onClicked: { dialog.answered(true); dialog.close() }
        }
    }
    // Closed any other way (outside, Escape) it answers nothing; a given answer came first.
    onClosed: answered(undefined)
}
