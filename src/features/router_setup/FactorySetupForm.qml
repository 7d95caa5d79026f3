import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The factory setup form: network, names, Wi-Fi, the new password and the two switches.
ColumnLayout {
    id: form
    required property var controller
    spacing: 14

    WideColumns {
        Layout.fillWidth: true

        ColumnLayout {
            spacing: 8
            TextField {
                objectName: "gatewayField"
                Layout.fillWidth: true
                label: "عنوان شبكة الهوتسبوت (البوابة)"
                placeholderText: "10.20.20.1"
                leftToRight: true
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                text: form.controller.gateway
                onTextEdited: form.controller.gateway = text
            }
            SegmentedButton {
                objectName: "prefixChoice"
                Layout.fillWidth: true
                segments: [{ label: "/16 — 65 ألف جهاز", value: 16 }, { label: "/24 — 253 جهازاً", value: 24 }]
                value: form.controller.prefix
                onSelected: function(value) { form.controller.prefix = value }
            }
            AppText {
                objectName: "rangesLine"
                Layout.fillWidth: true
                visible: form.controller.rangesText !== ""
                text: "\u200E" + form.controller.rangesText
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
        TextField {
            objectName: "identityField"
            label: "اسم الراوتر"
            placeholderText: "شبكة الحي"
            text: form.controller.identity
            onTextEdited: form.controller.identity = text
        }
        TextField {
            objectName: "dnsField"
            label: "اسم صفحة الدخول"
            placeholderText: "wifi.net"
            leftToRight: true
            text: form.controller.dnsName
            onTextEdited: form.controller.dnsName = text
        }
        ColumnLayout {
            spacing: 8
            TextField {
                objectName: "ssidField"
                Layout.fillWidth: true
                label: "اسم شبكة الواي فاي (مفتوحة)"
                text: form.controller.ssid
                onTextEdited: form.controller.ssid = text
            }
            AppText {
                visible: form.controller.channelShown
                text: "قناة الواي فاي (2.4GHz)"
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            SegmentedButton {
                objectName: "channelChoice"
                Layout.fillWidth: true
                visible: form.controller.channelShown
                segments: [{ label: "تلقائي", value: 0 }, { label: "1", value: 1 }, { label: "6", value: 6 },
                           { label: "11", value: 11 }]
                value: form.controller.channel
                onSelected: function(value) { form.controller.channel = value }
            }
        }
        TextField {
            objectName: "passwordField"
            label: "كلمة مرور الراوتر الجديدة"
            leftToRight: true
            echoMode: form.controller.showPassword ? TextInput.Normal : TextInput.Password
            passwordCharacter: "•"
            suffixIconName: form.controller.showPassword ? "visibility_off" : "visibility"
            suffixAction: function() { form.controller.showPassword = !form.controller.showPassword }
            text: form.controller.password
            onTextEdited: form.controller.password = text
        }
        TextField {
            objectName: "confirmationField"
            label: "تأكيد كلمة المرور"
            leftToRight: true
            echoMode: form.controller.showPassword ? TextInput.Normal : TextInput.Password
            passwordCharacter: "•"
            text: form.controller.confirmation
            onTextEdited: form.controller.confirmation = text
        }
    }

    SwitchRow {
        objectName: "antiTetheringSwitch"
        Layout.fillWidth: true
        title: "منع مشاركة الإنترنت من هاتف الزبون"
        checked: form.controller.antiTethering
        onToggledTo: function(on) { form.controller.antiTethering = on }
    }
    SwitchRow {
        objectName: "remoteAccessSwitch"
        Layout.fillWidth: true
        title: "السماح بالإدارة من الإنترنت (API-SSL و Winbox)"
        subtitle: "يفتح المنفذين 8729 و8291 على منفذ الإنترنت — اتركه مغلقاً إن لم تحتجه"
        checked: form.controller.remoteAccess
        onToggledTo: function(on) { form.controller.remoteAccess = on }
    }
    AppText {
        objectName: "formError"
        Layout.fillWidth: true
        visible: form.controller.errorText !== ""
        text: form.controller.errorText
        textStyle: Theme.bodyMedium
        color: Theme.error
        wrapMode: Text.Wrap
    }
    Button {
        objectName: "startButton"
        Layout.fillWidth: true
        iconName: "auto_fix_high"
        text: "امسح وبرمج الراوتر"
        onClicked: form.controller.submit()
    }
}
