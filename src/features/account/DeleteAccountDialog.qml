import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account

// Deleting the account for good: "حذف نهائي" waits for the word typed in the field (blanks
// around it allowed). Closed by tapping outside, it answers nothing.
Dialog {
    id: dialog
    objectName: "deleteAccountDialog"
    property string word: "حذف"
    signal answered(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    onOpened: field.forceActiveFocus()
    // Closed any other way (outside, Escape) it answers nothing; a given answer came first.
    onClosed: answered(undefined)

    header: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 8
        Item { implicitHeight: 12 }
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "warning"
            size: 40
            color: Theme.error
        }
        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "حذف حسابي نهائياً"
            textStyle: Theme.titleLarge
        }
    }

    contentItem: Flickable {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: Math.min(content.implicitHeight, 360)
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: content
            width: parent.width
            spacing: 10
            AppText {
                Layout.fillWidth: true
                // Each line starts right to left, so the bullets stand at its start.
                text: "سيُحذف نهائياً ولا يمكن التراجع:\n\u200F• حساب الدخول\n\u200F• سجل الرسائل"
                textStyle: Theme.textStyle(14, 1.6)
            }
            AppText {
                Layout.fillWidth: true
                text: "الكروت المحفوظة على هاتفك لا تُحذف من الجهاز."
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            AppText {
                Layout.fillWidth: true
                text: "للتأكيد اكتب كلمة «" + dialog.word + "»:"
                font.bold: true
                textStyle: Theme.bodyMedium
            }
            TextField {
                id: field
                objectName: "deleteWordField"
                Layout.fillWidth: true
                placeholderText: "حذف"
            }
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button {
            text: "إلغاء"
            flat: true
            onClicked: { dialog.answered(false); dialog.close() }
        }
        Button {
            objectName: "deleteForever"
            text: "حذف نهائي"
            enabled: field.text.trim() === dialog.word
            onClicked: { dialog.answered(true); dialog.close() }
            background: Rectangle {
                implicitHeight: 44
                radius: 14
                color: parent.enabled ? Theme.error : Theme.faint
            }
        }
    }
}
