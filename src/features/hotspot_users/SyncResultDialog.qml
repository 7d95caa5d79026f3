import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// What a reconciliation with the vault did, line by line.
Dialog {
    id: dialog
    objectName: "syncResultDialog"
    property var reply
    property var lines: []

    anchors.centerIn: parent
    modal: true
    title: "نتيجة المزامنة"
    width: Math.min(parent ? parent.width - 48 : 460, 460)
    onClosed: reply.give()

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 8
        Repeater {
            model: dialog.lines
            RowLayout {
                required property var modelData
                Layout.fillWidth: true
                spacing: 10
                Icon { name: modelData.icon; size: 20; color: Theme.primary }
                AppText { Layout.fillWidth: true; text: modelData.label; textStyle: Theme.bodyMedium }
                AppText { text: modelData.count; textStyle: Theme.textStyle(14, 1.3, 700, Theme.onSurface) }
            }
        }
        AppText {
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: "تُطبَّق فقط الانتقالات المسموحة في المخزن (لا تعود الكروت المنتهية إلى نشطة)."
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button { objectName: "syncDone"; text: "تم"; onClicked: dialog.close() }
    }
}
