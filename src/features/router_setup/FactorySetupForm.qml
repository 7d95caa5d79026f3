import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The factory setup form: network, names, Wi-Fi, the new password and the two switches.
ColumnLayout {
    id: form
    required property var setup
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
                text: form.setup.gateway
                onTextEdited: form.setup.gateway = text
            }
            SegmentedButton {
                objectName: "prefixChoice"
                Layout.fillWidth: true
                segments: [{ label: "/16 — 65 ألف جهاز", value: 16 }, { label: "/24 — 253 جهازاً", value: 24 }]
                value: form.setup.prefix
                onSelected: function(value) { form.setup.prefix = value }
            }
            AppText {
                objectName: "rangesLine"
                Layout.fillWidth: true
                visible: form.setup.rangesText !== ""
                text: "\u200E" + form.setup.rangesText
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
        TextField {
            objectName: "identityField"
            label: "اسم الراوتر"
            placeholderText: "شبكة الحي"
            text: form.setup.identity
            onTextEdited: form.setup.identity = text
        }
        TextField {
            objectName: "dnsField"
            label: "اسم صفحة الدخول"
            placeholderText: "wifi.net"
            leftToRight: true
            text: form.setup.dnsName
            onTextEdited: form.setup.dnsName = text
        }
        ColumnLayout {
            spacing: 8
            TextField {
                objectName: "ssidField"
                Layout.fillWidth: true
                label: "اسم شبكة الواي فاي (مفتوحة)"
                text: form.setup.ssid
                onTextEdited: form.setup.ssid = text
            }
            AppText {
                visible: form.setup.channelShown
                text: "قناة الواي فاي (2.4GHz)"
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            SegmentedButton {
                objectName: "channelChoice"
                Layout.fillWidth: true
                visible: form.setup.channelShown
                segments: [{ label: "تلقائي", value: 0 }, { label: "1", value: 1 }, { label: "6", value: 6 },
                           { label: "11", value: 11 }]
                value: form.setup.channel
                onSelected: function(value) { form.setup.channel = value }
            }
        }
        TextField {
            objectName: "passwordField"
            label: "كلمة مرور الراوتر الجديدة"
            leftToRight: true
            echoMode: form.setup.showPassword ? TextInput.Normal : TextInput.Password
            passwordCharacter: "•"
            suffixIconName: form.setup.showPassword ? "visibility_off" : "visibility"
            suffixAction: function() { form.setup.showPassword = !form.setup.showPassword }
            text: form.setup.password
            onTextEdited: form.setup.password = text
        }
        TextField {
            objectName: "confirmationField"
            label: "تأكيد كلمة المرور"
            leftToRight: true
            echoMode: form.setup.showPassword ? TextInput.Normal : TextInput.Password
            passwordCharacter: "•"
            text: form.setup.confirmation
            onTextEdited: form.setup.confirmation = text
        }
    }

    SwitchRow {
        objectName: "antiTetheringSwitch"
        Layout.fillWidth: true
        title: "منع مشاركة الإنترنت من هاتف الزبون"
        checked: form.setup.antiTethering
        onToggledTo: function(on) { form.setup.antiTethering = on }
    }
    SwitchRow {
        objectName: "remoteAccessSwitch"
        Layout.fillWidth: true
        title: "السماح بالإدارة من الإنترنت (API-SSL و Winbox)"
        subtitle: "يفتح المنفذين 8729 و8291 على منفذ الإنترنت — اتركه مغلقاً إن لم تحتجه"
        checked: form.setup.remoteAccess
        onToggledTo: function(on) { form.setup.remoteAccess = on }
    }
    AppText {
        objectName: "formError"
        Layout.fillWidth: true
        visible: form.setup.errorText !== ""
        text: form.setup.errorText
        textStyle: Theme.bodyMedium
        color: Theme.error
        wrapMode: Text.Wrap
    }
    Button {
        objectName: "startButton"
        Layout.fillWidth: true
        iconName: "auto_fix_high"
        text: "امسح وبرمج الراوتر"
        onClicked: form.setup.submit()
    }
}
