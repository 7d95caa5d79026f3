import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The name of a design to save; `answered` gives the trimmed text, or "" when cancelled. Enter
// does not close it.
Dialog {
    id: dialog
    objectName: "presetNameDialog"
    property string answer: ""
    signal answered(string name)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 460, 460)
    title: "حفظ القالب"
    closePolicy: Popup.CloseOnEscape
    onOpened: field.forceActiveFocus()
    onClosed: {
        answered(answer)
        destroy()
    }

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 12
        AppText {
            Layout.fillWidth: true
            text: "يُحفظ شكل الكارت كاملاً (القالب، الألوان، العناصر، المواضع والأحجام) باسم تختاره."
            textStyle: Theme.textStyle(13, 1.5, 0)
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        TextField {
            id: field
            objectName: "presetNameField"
            Layout.fillWidth: true
            label: "اسم القالب"
            maximumLength: 40
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button { text: "إلغاء"; flat: true; onClicked: dialog.close() }
        Button {
            objectName: "presetNameSubmit"
            text: "حفظ"
            onClicked: {
                dialog.answer = field.text.trim()
                dialog.close()
            }
        }
    }
}
