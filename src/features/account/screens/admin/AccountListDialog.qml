import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The e-mail addresses or the WhatsApp numbers of the shown accounts, one per line, selectable,
// with the buttons that copy them; copying leaves the dialog open.
Dialog {
    id: dialog
    objectName: "accountListDialog"
    // { title, summary, text, ltr, empty, buttons: [{ key, label }] }
    property var list: ({})
    signal copy(string key)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: list.title || ""
    width: Math.min(parent ? parent.width - 48 : 420, 420)

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 8
        AppText {
            objectName: "listSummary"
            Layout.fillWidth: true
            text: dialog.list.summary || ""
            textStyle: Theme.textStyle(13, 1.4, 700)
        }
        AppText {
            Layout.fillWidth: true
            visible: (dialog.list.empty || "") !== ""
            text: dialog.list.empty || ""
            textStyle: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }
        Flickable {
            visible: (dialog.list.empty || "") === ""
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(entries.implicitHeight, 300)
            contentHeight: entries.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }
            TextEdit {
                id: entries
                objectName: "listText"
                width: parent.width
                readOnly: true
                selectByMouse: true
                text: dialog.list.text || ""
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAnywhere
                font: Theme.textStyle(12.5, 1.5).font
                color: Theme.onSurface
                selectionColor: Theme.alpha(Theme.primary, 0.35)
                LayoutMirroring.enabled: false
                horizontalAlignment: TextEdit.AlignLeft
            }
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Repeater {
            model: dialog.list.buttons || []
            Button {
                required property var modelData
                objectName: "copy_" + modelData.key
                kind: "tonal"
                text: modelData.label
                onClicked: dialog.copy(modelData.key)
            }
        }
        Button {
            text: "إغلاق"
            flat: true
            onClicked: dialog.close()
        }
    }
}
