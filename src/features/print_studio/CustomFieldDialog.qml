import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// "حقل مخصص": a label and a value. "إضافة" is enabled only while both hold more than blanks;
// `answered` gives both texts after "إضافة", nothing otherwise.
Dialog {
    id: dialog
    objectName: "customFieldDialog"
    property var model
    property bool added: false
    signal answered(string label, string value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 460, 460)
    title: "حقل مخصص"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: labelField.forceActiveFocus()
    onClosed: {
        if (added) answered(labelField.text, valueField.text)
        destroy()
    }

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 12
        TextField {
            id: labelField
            objectName: "customFieldLabel"
            Layout.fillWidth: true
            label: "التسمية (مثلاً: الفرع)"
        }
        TextField {
            id: valueField
            objectName: "customFieldValue"
            Layout.fillWidth: true
            label: "القيمة (مثلاً: الخرطوم)"
            helperText: "لازمة — بدونها لا يظهر الحقل على الكرت"
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button { text: "إلغاء"; flat: true; onClicked: dialog.close() }
        Button {
            objectName: "customFieldAdd"
            text: "إضافة"
            enabled: dialog.model ? dialog.model.canAddCustomField(labelField.text, valueField.text) : false
            onClicked: {
                dialog.added = true
                dialog.close()
            }
        }
    }
}
