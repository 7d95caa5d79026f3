import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The binary backup's optional password, hidden while typed. "إنشاء" hands the text over as typed
// (empty allowed); the field is emptied whenever the dialog closes.
Dialog {
    id: dialog
    objectName: "binaryBackupDialog"
    property bool showPassword: false
    signal chosen(string password)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    title: "نسخة ثنائية على الراوتر"

    function create() {
        const password = field.text
        field.text = ""
        dialog.chosen(password)
        dialog.close()
    }

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 12
        AppText {
            Layout.fillWidth: true
            text: "تُنشأ النسخة (.backup) على الراوتر نفسه. كلمة المرور اختيارية لتشفيرها — احفظها، فلا يمكن الاستعادة بدونها."
            textStyle: Theme.bodyMedium
            wrapMode: Text.Wrap
        }
        TextField {
            id: field
            objectName: "binaryPasswordField"
            Layout.fillWidth: true
            label: "كلمة مرور التشفير (اختياري)"
            leftToRight: true
            echoMode: dialog.showPassword ? TextInput.Normal : TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            suffixIconName: dialog.showPassword ? "visibility_off" : "visibility"
            suffixAction: function() { dialog.showPassword = !dialog.showPassword }
            onAccepted: dialog.create()
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button {
            objectName: "binaryCancelButton"
            text: "إلغاء"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "binaryCreateButton"
            text: "إنشاء"
            onClicked: dialog.create()
        }
    }
    onClosed: {
        field.text = ""
        showPassword = false
    }
}
