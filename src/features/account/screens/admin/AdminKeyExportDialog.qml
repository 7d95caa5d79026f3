import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// Shows the private key text to be copied by the administrator's hand: the warning, the text
// (selectable, left to right), "إغلاق" and "نسخ". Answers true for "نسخ", nothing otherwise.
Dialog {
    id: dialog
    objectName: "adminKeyExportDialog"
    property string keyText
    property bool given: false
    signal answered(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 560, 560)
    onClosed: if (!given) { given = true; answered(undefined) }

    header: RowLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 10
        Item { implicitWidth: 14 }
        Icon { Layout.topMargin: 20; name: "key"; size: 24; color: Theme.primary }
        AppText {
            Layout.fillWidth: true
            Layout.topMargin: 20
            text: "تصدير المفتاح الخاص"
            textStyle: Theme.textStyle(16, 1.3, 700)
        }
    }
    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 12
        AppText {
            Layout.fillWidth: true
            text: "انسخ هذا النص واحفظه في مكان آمن (مدير كلمات مرور مثلاً). من يملكه يستطيع فك تعمية بيانات راوترات كل عملائك — لا ترسله في محادثة عامة."
            textStyle: Theme.bodySmall
            color: Theme.danger()
            wrapMode: Text.Wrap
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 260
            radius: 10
            color: Theme.inputFill
            border.width: 1
            border.color: Theme.outlineVariant
            ScrollView {
                anchors.fill: parent
                anchors.margins: 8
                clip: true
                TextEdit {
                    objectName: "exportedKey"
                    LayoutMirroring.enabled: false
                    text: dialog.keyText
                    readOnly: true
                    selectByMouse: true
                    font.family: "monospace"
                    font.pointSize: 10.5
                    color: Theme.onSurface
                    horizontalAlignment: TextEdit.AlignLeft
                }
            }
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button {
            objectName: "exportClose"
            text: "إغلاق"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "exportCopy"
            iconName: "content_copy"
            text: "نسخ"
            onClicked: { dialog.given = true; dialog.answered(true); dialog.close() }
        }
    }
}
