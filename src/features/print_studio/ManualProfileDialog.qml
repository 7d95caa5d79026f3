import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The profile name typed by hand; `answered` gives the trimmed text, or "" when cancelled.
Dialog {
    id: dialog
    objectName: "manualProfileDialog"
    property string initialText: ""
    property string answer: ""
    signal answered(string name)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 460, 460)
    title: "اسم البروفايل يدوياً"
    closePolicy: Popup.CloseOnEscape
    onOpened: field.forceActiveFocus()
    onClosed: {
        answered(answer)
        destroy()
    }
    Component.onCompleted: field.text = initialText

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 12
        AppText {
            Layout.fillWidth: true
            text: "اكتب الاسم كما هو على الراوتر تماماً (حساس لحالة الأحرف). إن لم يكن موجوداً سيرفض الراوتر إضافة المستخدمين."
            textStyle: Theme.textStyle(13, 1.5, 0)
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        TextField {
            id: field
            objectName: "manualProfileField"
            Layout.fillWidth: true
            label: "اسم البروفايل"
            leftToRight: true
            onAccepted: submit.clicked()
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button { text: "إلغاء"; flat: true; onClicked: dialog.close() }
        Button {
            id: submit
            objectName: "manualProfileSubmit"
            text: "اعتماد"
            onClicked: {
                dialog.answer = field.text.trim()
                dialog.close()
            }
        }
    }
}
