import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account

// An account that signs in only with Google or Facebook adds a password here before it may
// go on; a save the service refuses for lack of a recent sign-in offers to sign in again.
AccountPage {
    id: screen
    objectName: "createPassword"
    signal passwordCreated()
    iconName: "password"
    title: "أنشئ كلمة مرور لحسابك"
    statusText: "لن يُفتح الحساب قبل إنشاء كلمة المرور"

    CreatePasswordController {
        id: creation
        onReleaseFocus: screen.forceActiveFocus()
        onPasswordCreated: screen.passwordCreated()
    }

    AppText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: "تحتاجها لتسجيل الدخول على الكمبيوتر (ويندوز) حيث لا يتوفر الدخول بجوجل."
        textStyle: Theme.textStyle(13.5, 1.6, 500, Theme.onSurfaceVariant)
    }
    AppText {
        objectName: "accountEmail"
        visible: creation.hasEmail
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        LayoutMirroring.enabled: false
        text: creation.accountEmail
        textStyle: Theme.textStyle(14.5, 1.4, 800)
        wrapMode: Text.WrapAnywhere
    }
    TextField {
        objectName: "emailField"
        visible: !creation.hasEmail
        Layout.fillWidth: true
        label: "البريد الإلكتروني"
        prefixIconName: "email"
        leftToRight: true
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        errorText: creation.emailError
        text: creation.email
        onTextEdited: creation.email = text
    }
    TextField {
        objectName: "passwordField"
        Layout.fillWidth: true
        label: "كلمة المرور"
        prefixIconName: "lock"
        leftToRight: true
        echoMode: creation.showPassword ? TextInput.Normal : TextInput.Password
        suffixIconName: creation.showPassword ? "visibility_off" : "visibility"
        suffixAction: function() { creation.showPassword = !creation.showPassword }
        errorText: creation.passwordError
        text: creation.password
        onTextEdited: creation.password = text
    }
    TextField {
        objectName: "confirmationField"
        Layout.fillWidth: true
        label: "تأكيد كلمة المرور"
        prefixIconName: "lock"
        leftToRight: true
        echoMode: creation.showPassword ? TextInput.Normal : TextInput.Password
        errorText: creation.confirmationError
        text: creation.confirmation
        onTextEdited: creation.confirmation = text
        onAccepted: creation.save()
    }
    Button {
        objectName: "save"
        Layout.fillWidth: true
        text: "حفظ كلمة المرور والمتابعة"
        iconName: creation.busy ? "" : "check"
        enabled: !creation.busy
        onClicked: creation.save()
        BusyIndicator {
            visible: creation.busy
            running: creation.busy
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            x: parent.mirrored ? parent.width - width - 16 : 16
        }
    }
    Button {
        objectName: "relogin"
        visible: creation.needsRelogin
        Layout.fillWidth: true
        kind: "outlined"
        iconName: "refresh"
        text: creation.reloginText
        enabled: !creation.busy
        onClicked: creation.reloginAndRetry()
    }
    Button {
        objectName: "signOut"
        Layout.alignment: Qt.AlignHCenter
        kind: "text"
        iconName: "logout"
        text: "تسجيل الخروج"
        enabled: !creation.busy
        onClicked: creation.signOut()
    }
}
