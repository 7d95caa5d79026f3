import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account.Admin

// Takes a private key text exported on another device: the instruction, a six-line field (left
// to right), "إلغاء" and "استيراد". Answers the text trimmed, or nothing.
Dialog {
    id: dialog
    objectName: "adminKeyImportDialog"
    readonly property string beginLine: "-----BEGIN RSA PRIVATE KEY-----"
    property bool given: false
    signal answered(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 560, 560)
    title: "استيراد مفتاح خاص"
    onOpened: field.area.forceActiveFocus()
    onClosed: if (!given) { given = true; answered(undefined) }

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 10
        AppText {
            objectName: "importInstruction"
            Layout.fillWidth: true
            text: "الصق نص المفتاح كما صدّرته من جهازك الآخر (يبدأ بـ " + dialog.beginLine.replace(/-/g, "") + ")."
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        AdminTextArea {
            id: field
            objectName: "importField"
            Layout.fillWidth: true
            leftToRight: true
            lines: 6
            Layout.preferredHeight: area.topPadding + area.bottomPadding + 6 * lineHeight
            area.placeholderText: dialog.beginLine
            area.font.family: "monospace"
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button {
            objectName: "importCancel"
            text: "إلغاء"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "importAction"
            text: "استيراد"
            onClicked: { dialog.given = true; dialog.answered(field.text.trim()); dialog.close() }
        }
    }
}
