import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// Asks the account's password again before a sensitive step; answers what was typed, or
// nothing when cancelled.
Dialog {
    id: dialog
    objectName: "passwordPromptDialog"
    property string email
    property bool showPassword: false
    signal answered(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: "أدخل كلمة المرور"
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    onOpened: field.forceActiveFocus()
    // Closed any other way (outside, Escape) it answers nothing; a given answer came first.
    onClosed: answered(undefined)

    function submit() {
        answered(field.text)
        close()
    }

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 10
        AppText {
            Layout.fillWidth: true
            text: "لأمان حسابك أدخل كلمة المرور مجدداً للمتابعة."
            textStyle: Theme.bodyMedium
        }
        AppText {
            Layout.fillWidth: true
            visible: dialog.email !== ""
            text: dialog.email
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            horizontalAlignment: Text.AlignRight
            LayoutMirroring.enabled: false
        }
        TextField {
            id: field
            objectName: "passwordField"
            Layout.fillWidth: true
            label: "كلمة المرور"
            leftToRight: true
            echoMode: dialog.showPassword ? TextInput.Normal : TextInput.Password
            suffixIconName: dialog.showPassword ? "visibility_off" : "visibility"
            suffixAction: function() { dialog.showPassword = !dialog.showPassword }
            onAccepted: dialog.submit()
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
            objectName: "continueButton"
            text: "متابعة"
            onClicked: dialog.submit()
        }
    }
}
