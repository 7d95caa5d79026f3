import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// Backups now: the passwords switch, the configuration and users backups, the binary backup.
SectionCard {
    id: card
    objectName: "backupNowCard"
    property var controller
    title: "نسخة الآن"
    iconName: "backup"

    ColumnLayout {
        width: parent.width
        spacing: 10

        AppText {
            Layout.fillWidth: true
            text: card.controller.canSaveLocally
                  ? "تُحفظ النسخ على هذا الجهاز باسم الراوتر، ويمكنك مشاركتها أو حفظها في مكان آخر."
                  : "على الويب لا تُحفظ النسخ داخل التطبيق — يُعرض الملف للتنزيل/المشاركة مباشرة بعد إنشائه."
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon {
                name: "key"
                size: 20
                color: card.controller.includeSensitive ? Theme.error : Theme.onSurfaceVariant
            }
            SwitchRow {
                objectName: "sensitive"
                Layout.fillWidth: true
                title: "تضمين كلمات المرور في نسخة الإعدادات"
                checked: card.controller.includeSensitive
                enabled: !card.controller.busy
                onToggledTo: function(on) { card.controller.setIncludeSensitive(on) }
            }
        }
        Button {
            objectName: "configNowButton"
            Layout.fillWidth: true
            text: "نسخ الإعدادات الآن"
            iconName: "settings"
            enabled: !card.controller.busy
            onClicked: card.controller.backupConfigNow()
        }
        Button {
            objectName: "usersNowButton"
            Layout.fillWidth: true
            text: "نسخ مستخدمي الهوتسبوت الآن"
            iconName: "people"
            enabled: !card.controller.busy
            onClicked: card.controller.backupUsersNow()
        }
        Button {
            objectName: "binaryButton"
            Layout.fillWidth: true
            flat: true
            text: "نسخة ثنائية على الراوتر"
            iconName: "save"
            enabled: !card.controller.busy
            onClicked: card.controller.requestBinary()
        }
        AppText {
            Layout.fillWidth: true
            text: "النسخة الثنائية (.backup) تبقى على الراوتر نفسه وتُستعاد من Winbox على نفس الجهاز فقط."
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
}
