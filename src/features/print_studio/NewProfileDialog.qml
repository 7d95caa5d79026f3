import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// A new hotspot user profile on the router: name, speed limit, session time-out and the number
// of devices at once (1 to 10). "إنشاء" with a name creates it.
Dialog {
    id: dialog
    objectName: "newProfileDialog"
    property var ctl
    property int sharedUsers: 1

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    title: "بروفايل جديد على المايكروتيك"
    closePolicy: Popup.CloseOnEscape
    onOpened: nameField.forceActiveFocus()
    onClosed: destroy()

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 10
        TextField {
            id: nameField
            objectName: "newProfileName"
            Layout.fillWidth: true
            label: "اسم البروفايل"
            placeholderText: "5GB-30D"
        }
        TextField {
            id: rateField
            objectName: "newProfileRate"
            Layout.fillWidth: true
            label: "حد السرعة (اختياري)"
            placeholderText: "2M/2M = رفع/تنزيل"
        }
        TextField {
            id: sessionField
            objectName: "newProfileSession"
            Layout.fillWidth: true
            label: "مهلة الجلسة (اختياري)"
            placeholderText: "1h أو 30m — فارغ = بلا حد"
            leftToRight: true
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            AppText {
                Layout.fillWidth: true
                text: "عدد الأجهزة المتزامنة"
                textStyle: Theme.textStyle(13, 1.35, 600)
            }
            RoundButton {
                objectName: "sharedMinus"
                iconName: "remove"
                enabled: dialog.sharedUsers >= 2
                onClicked: dialog.sharedUsers = dialog.ctl.sharedUsersStep(dialog.sharedUsers, -1)
            }
            AppText {
                objectName: "sharedUsers"
                text: dialog.sharedUsers
                textStyle: Theme.textStyle(16, 1.2, 700)
            }
            RoundButton {
                objectName: "sharedPlus"
                iconName: "add"
                enabled: dialog.sharedUsers <= 9
                onClicked: dialog.sharedUsers = dialog.ctl.sharedUsersStep(dialog.sharedUsers, 1)
            }
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button { text: "إلغاء"; flat: true; onClicked: dialog.close() }
        Button {
            objectName: "newProfileSubmit"
            text: "إنشاء"
            onClicked: {
                if (nameField.text.trim() !== "")
                    dialog.ctl.createProfile(nameField.text, rateField.text, sessionField.text, dialog.sharedUsers)
                dialog.close()
            }
        }
    }
}
