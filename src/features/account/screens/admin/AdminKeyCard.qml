import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account.Admin

// "مفتاح التعمية": the administrator's private key on this device against the key published to
// clients, with the actions that generate, import, export and republish it.
SectionCard {
    id: card
    objectName: "adminKeyCard"
    readonly property alias controller: keys

    title: "مفتاح التعمية"
    iconName: "key"

    AdminKeyCardController { id: keys }
    AdminDialogs { controller: keys }

    ColumnLayout {
        width: parent.width
        spacing: 8

        InfoRow {
            objectName: "deviceKeyRow"
            visible: keys.hasKey
            Layout.fillWidth: true
            label: "معرّف المفتاح على الجهاز"
            value: keys.deviceId !== "" ? keys.deviceId : "غير صالح"
            ltr: keys.deviceId !== ""
        }
        InfoRow {
            objectName: "publishedKeyRow"
            visible: keys.hasKey
            Layout.fillWidth: true
            label: "المنشور للعملاء"
            value: keys.publishedId !== "" ? keys.publishedId : "لم يُنشر بعد"
            ltr: keys.publishedId !== ""
        }
        StatusPill {
            objectName: "keyStatus"
            visible: keys.hasKey
            text: keys.matches ? "المفتاح مطابق وجاهز" : "المفتاح المنشور مختلف — أعد النشر أو استورد المفتاح الصحيح"
            iconName: keys.matches ? "verified" : "warning"
            statusColor: keys.matches ? Theme.success() : Theme.warning()
        }
        AppText {
            objectName: "noKeyText"
            visible: !keys.hasKey
            Layout.fillWidth: true
            text: "لا يوجد مفتاح خاص على هذا الجهاز. ولّد مفتاحاً جديداً (للمرة الأولى)، أو استورد المفتاح الذي صدّرته من جهازك الآخر."
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        StatusPill {
            objectName: "notPersistent"
            visible: !keys.persistent
            text: "لا يوجد تخزين آمن على هذه المنصة — المفتاح يضيع بعد إغلاق التطبيق"
            iconName: "error"
            statusColor: Theme.danger()
        }
        BusyIndicator {
            objectName: "keyBusy"
            visible: keys.busy
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }
        Flow {
            objectName: "keyActions"
            visible: !keys.busy
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8
            Button {
                objectName: "generateKey"
                iconName: "autorenew"
                text: keys.hasKey ? "توليد مفتاح جديد" : "توليد مفتاح"
                onClicked: keys.generate()
            }
            Button {
                objectName: "importKey"
                kind: "outlined"
                iconName: "download"
                text: "استيراد"
                onClicked: keys.importKey()
            }
            Button {
                objectName: "exportKey"
                visible: keys.hasKey
                kind: "outlined"
                iconName: "upload"
                text: "تصدير"
                onClicked: keys.exportKey()
            }
            Button {
                objectName: "republishKey"
                visible: keys.hasKey && keys.deviceId !== "" && !keys.matches
                kind: "outlined"
                iconName: "publish"
                text: "إعادة نشر"
                onClicked: keys.republish()
            }
        }
    }
}
