import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The batch's note in a three-line field; `saved` gets the text on "حفظ".
Dialog {
    id: dialog
    objectName: "noteDialog"
    property string initialText: ""
    signal saved(string text)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: "ملاحظة الدفعة"
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    onOpened: field.forceActiveFocus()
    onClosed: destroy()

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: field.implicitHeight + 20
            radius: 14
            color: Theme.inputFill
            // Outlined in dark, as the input fields are: the dialog shares their fill there.
            border.width: Theme.dark ? 1 : 0
            border.color: Theme.outlineVariant
            TextEdit {
                id: field
                objectName: "noteField"
                x: 12
                y: 10
                width: parent.width - 24
                text: dialog.initialText
                wrapMode: TextEdit.Wrap
                color: Theme.onSurface
                font.pixelSize: 14
                height: Math.max(contentHeight, 3 * font.pixelSize * 1.5)
            }
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button { text: "إلغاء"; flat: true; onClicked: dialog.close() }
        Button {
            objectName: "noteSave"
            text: "حفظ"
            onClicked: { dialog.saved(field.text); dialog.close() }
        }
    }
}
