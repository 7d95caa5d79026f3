import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.AppLock

// A title, a subtitle, an obscured field of at most 8 digits and a filled button. Enter in the
// field acts like the button; the controller decides and answers with the error to show.
Column {
    id: entry
    property PinEntryController controller
    property string title
    property string subtitle
    property string buttonLabel
    property bool autofocus: false

    function submit() {
        if (entry.controller) entry.controller.submit(field.text)
    }

    AppText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: entry.title
        textStyle: Theme.titleLarge
    }
    Item { width: 1; height: 6 }
    AppText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: entry.subtitle
        textStyle: Theme.bodySmall
        color: Theme.onSurfaceVariant
    }
    Item { width: 1; height: 16 }
    TextField {
        id: field
        objectName: "pinField"
        width: parent.width
        echoMode: TextInput.Password
        passwordCharacter: "•"
        maximumLength: 8
        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,8}/ }
        inputMethodHints: Qt.ImhDigitsOnly
        horizontalAlignment: TextInput.AlignHCenter
        font.pixelSize: 24 * Theme.textScale
        font.letterSpacing: 8
        prefixIconName: "lock_outline"
        errorText: entry.controller ? entry.controller.errorText : ""
        enabled: !(entry.controller && entry.controller.busy)
        focus: entry.autofocus
        Component.onCompleted: if (entry.autofocus) forceActiveFocus()
        onAccepted: entry.submit()
    }
    Item { width: 1; height: 16 }
    Button {
        width: parent.width
        text: entry.controller && entry.controller.busy ? "" : entry.buttonLabel
        enabled: !(entry.controller && entry.controller.busy)
        onClicked: entry.submit()
        BusyIndicator {
            anchors.centerIn: parent
            width: 20
            height: 20
            padding: 0
            running: entry.controller && entry.controller.busy
            visible: running
        }
    }

    Connections {
        target: entry.controller
        function onClearRequested(refocus) {
            field.text = ""
            if (refocus) field.forceActiveFocus()
        }
    }
}
