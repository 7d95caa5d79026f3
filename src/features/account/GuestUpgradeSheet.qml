import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account

// The bottom sheet that turns the guest account into a full e-mail account, keeping what the
// guest tried. Its form starts empty each time it opens.
Drawer {
    id: sheet
    objectName: "guestUpgradeSheet"
    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 0
    height: Math.min(parent ? parent.height : 0, formLoader.implicitHeight + topPadding + 24)

    PartLoader {
        id: formLoader
        // The sheet lives on the window's overlay, outside the mirrored frame.
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        width: Math.min(sheet.width - 32, 520)
        x: (sheet.width - width) / 2
        active: sheet.visible
        sourceComponent: ColumnLayout {
            id: form
            spacing: 12

            GuestUpgradeController {
                id: upgrade
                onFinished: sheet.close()
            }

            AppText {
                Layout.fillWidth: true
                text: "أنشئ حسابك"
                textStyle: Theme.textStyle(19, 1.35, 800)
            }
            AppText {
                Layout.fillWidth: true
                text: "سيتحول حساب الضيف إلى حساب كامل مع الاحتفاظ بكل ما جرّبته."
                textStyle: Theme.textStyle(13.5, 1.6, 500, Theme.onSurfaceVariant)
            }
            TextField {
                objectName: "upgradeName"
                Layout.fillWidth: true
                label: "الاسم"
                prefixIconName: "person"
                errorText: upgrade.nameError
                text: upgrade.name
                onTextEdited: upgrade.name = text
            }
            TextField {
                objectName: "upgradeEmail"
                Layout.fillWidth: true
                label: "البريد الإلكتروني"
                prefixIconName: "email"
                leftToRight: true
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                errorText: upgrade.emailError
                text: upgrade.email
                onTextEdited: upgrade.email = text
            }
            TextField {
                objectName: "upgradePassword"
                Layout.fillWidth: true
                label: "كلمة المرور"
                prefixIconName: "lock"
                leftToRight: true
                echoMode: upgrade.showPassword ? TextInput.Normal : TextInput.Password
                suffixIconName: upgrade.showPassword ? "visibility_off" : "visibility"
                suffixAction: function() { upgrade.showPassword = !upgrade.showPassword }
                errorText: upgrade.passwordError
                text: upgrade.password
                onTextEdited: upgrade.password = text
                onAccepted: upgrade.create()
            }
            Button {
                objectName: "upgradeCreate"
                Layout.fillWidth: true
                text: "إنشاء الحساب"
                iconName: upgrade.busy ? "" : "person_add"
                enabled: !upgrade.busy
                onClicked: upgrade.create()
                BusyIndicator {
                    visible: upgrade.busy
                    running: upgrade.busy
                    width: 18
                    height: 18
                    anchors.verticalCenter: parent.verticalCenter
                    x: parent.mirrored ? parent.width - width - 16 : 16
                }
            }
            StatusPill {
                Layout.alignment: Qt.AlignHCenter
                text: "بدون حساب لا يمكن توليد الكروت"
                iconName: "info_outline"
                statusColor: Theme.info()
            }
        }
    }
}
