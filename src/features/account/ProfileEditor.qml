import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account

// The profile's name and phone. The fields are filled from the profile once, when it first
// arrives; later polls leave what the user typed alone.
SectionCard {
    id: editor
    required property AccountScreenController controller
    property bool filled: false
    title: "الملف الشخصي"
    iconName: "badge"

    function fill() {
        if (filled || controller.loading) return
        nameField.text = controller.profileName
        phoneField.text = controller.profilePhone
        filled = true
    }
    Component.onCompleted: fill()
    Connections {
        target: editor.controller
        function onChanged() { editor.fill() }
    }

    ColumnLayout {
        width: parent.width
        spacing: 10
        TextField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            label: "الاسم"
            prefixIconName: "person"
            maximumLength: 100
        }
        TextField {
            id: phoneField
            objectName: "phoneField"
            Layout.fillWidth: true
            label: "رقم الهاتف"
            prefixIconName: "phone"
            leftToRight: true
            inputMethodHints: Qt.ImhDialableCharactersOnly
            maximumLength: 30
        }
        Button {
            objectName: "saveProfile"
            Layout.alignment: Qt.AlignLeft
            kind: "tonal"
            text: "حفظ"
            iconName: editor.controller.saving ? "" : "save"
            enabled: !editor.controller.saving
            onClicked: editor.controller.saveProfile(nameField.text, phoneField.text)
            BusyIndicator {
                visible: editor.controller.saving
                running: visible
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                x: parent.mirrored ? parent.width - width - 16 : 16
            }
        }
    }
}
