import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// A message to one account: its title (focused first) and its text. Answers both, or nothing.
Dialog {
    id: dialog
    objectName: "userMessageDialog"
    signal answered(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    onOpened: titleField.forceActiveFocus()
    onClosed: answered(undefined)

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 10
        TextField {
            id: titleField
            objectName: "messageTitle"
            Layout.fillWidth: true
            label: "العنوان"
        }
        AdminTextArea {
            id: bodyField
            objectName: "messageBody"
            Layout.fillWidth: true
            label: "نص الرسالة"
            lines: 5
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
            objectName: "messageSend"
            text: "إرسال"
            iconName: "send"
            onClicked: { dialog.answered({ title: titleField.text, body: bodyField.text }); dialog.close() }
        }
    }
}
