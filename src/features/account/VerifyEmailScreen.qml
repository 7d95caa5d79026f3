import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account

// Waits until the signed-in user has confirmed the e-mail: checks by itself every 5 s, on
// demand, re-sends the message with a cooldown, or signs out.
AccountPage {
    id: screen
    objectName: "verifyEmail"
    signal verified()
    iconName: "mark_email_unread"
    title: "أكّد بريدك الإلكتروني"
    statusText: "لن يُفتح الحساب قبل تأكيد البريد"

    VerifyEmailController {
        id: verify
        onVerified: screen.verified()
    }

    AppText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: "أرسلنا رابط تأكيد إلى:"
        textStyle: Theme.textStyle(13.5, 1.5, 500, Theme.onSurfaceVariant)
    }
    AppText {
        objectName: "accountEmail"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        LayoutMirroring.enabled: false
        text: verify.email
        textStyle: Theme.textStyle(14.5, 1.4, 800)
        wrapMode: Text.WrapAnywhere
    }
    AppText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: "افتح الرسالة واضغط الرابط، وسيدخل التطبيق تلقائياً خلال ثوانٍ."
        textStyle: Theme.textStyle(13.5, 1.6, 500, Theme.onSurfaceVariant)
    }
    Button {
        objectName: "checkNow"
        Layout.fillWidth: true
        text: "أكّدت — تحقق الآن"
        iconName: verify.checking ? "" : "verified"
        enabled: !verify.checking
        onClicked: verify.check()
        BusyIndicator {
            visible: verify.checking
            running: verify.checking
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            x: parent.mirrored ? parent.width - width - 16 : 16
        }
    }
    Button {
        objectName: "resend"
        Layout.fillWidth: true
        kind: "outlined"
        iconName: "send"
        text: verify.resendText
        enabled: verify.cooldown === 0
        onClicked: verify.resend()
    }
    Button {
        objectName: "signOut"
        Layout.alignment: Qt.AlignHCenter
        kind: "text"
        iconName: "logout"
        text: "استخدام بريد آخر / تسجيل الخروج"
        onClicked: verify.signOut()
    }
}
