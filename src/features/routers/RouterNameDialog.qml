import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Routers

// The router-name dialog: one field, checked by the registry's name rule when submitted.
// `accepted` fires with the trimmed name in `name`; cancelling closes it without.
Dialog {
    id: dialog
    objectName: "routerNameDialog"
    property string actionLabel
    property string initialText: ""
    property string name: ""
    property string error: ""

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    closePolicy: Popup.CloseOnEscape

    function submit() {
        const problem = RouterTools.nameError(field.text)
        if (problem !== "") {
            error = problem
            return
        }
        name = field.text.trim()
        accept()
    }

    onOpened: field.forceActiveFocus()
    Component.onCompleted: field.text = initialText

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        TextField {
            id: field
            objectName: "routerNameField"
            Layout.fillWidth: true
            label: "اسم الراوتر"
            placeholderText: "مثال: فرع السوق"
            prefixIconName: "router"
            maximumLength: 40
            helperText: text.length + "/40"
            errorText: dialog.error
            onTextEdited: dialog.error = ""
            onAccepted: dialog.submit()
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button { text: "إلغاء"; flat: true; onClicked: dialog.reject() }
        Button { objectName: "routerNameSubmit"; text: dialog.actionLabel; onClicked: dialog.submit() }
    }
}
