import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Routers

// Confirms deleting a router: the button waits for the word "حذف" typed in the field.
Dialog {
    id: dialog
    objectName: "deleteRouterDialog"
    property string text

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 480, 480)

    onOpened: field.forceActiveFocus()

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 12
        AppText {
            Layout.fillWidth: true
            text: dialog.text
            textStyle: Theme.bodyMedium
        }
        TextField {
            id: field
            objectName: "deleteConfirmField"
            Layout.fillWidth: true
            label: "اكتب «حذف» للتأكيد"
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button { text: "إلغاء"; flat: true; onClicked: dialog.reject() }
        Button {
            objectName: "deleteConfirmButton"
            text: "حذف نهائياً"
            enabled: RouterTools.deleteAllowed(field.text)
            onClicked: dialog.accept()
            // Filled in the error colour.
            background: Rectangle {
                implicitHeight: 44
                radius: 14
                color: parent.enabled ? Theme.danger() : Theme.faint
            }
        }
    }
}
