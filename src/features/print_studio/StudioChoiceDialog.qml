import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// A dialog with an icon, a title, a text and buttons that each answer a word; `answered` gives
// the word, or "" when the dialog was closed without one. It removes itself afterwards.
Dialog {
    id: dialog
    objectName: "studioChoiceDialog"
    property string iconName: "info"
    property color tone: Theme.primary
    property string text
    // [{ label, answer, iconName, flat }]
    property var choices: []
    property string answer: ""
    signal answered(string answer)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 460, 460)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: {
        answered(answer)
        destroy()
    }

    header: RowLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 10
        Item { implicitWidth: 12 }
        Rectangle {
            Layout.topMargin: 20
            implicitWidth: 40
            implicitHeight: 40
            radius: 14
            color: Theme.alpha(dialog.tone, 0.14)
            Icon { anchors.centerIn: parent; name: dialog.iconName; size: 22; color: dialog.tone }
        }
        AppText {
            Layout.topMargin: 20
            Layout.fillWidth: true
            Layout.rightMargin: 12
            text: dialog.title
            textStyle: Theme.textStyle(16.5, 1.3, 700)
            wrapMode: Text.WordWrap
        }
    }
    contentItem: AppText {
        LayoutMirroring.enabled: true
        text: dialog.text
        textStyle: Theme.textStyle(13.5, 1.55, 0)
        color: Theme.onSurfaceVariant
        wrapMode: Text.WordWrap
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Repeater {
            model: dialog.choices
            Button {
                required property var modelData
                objectName: "choice_" + modelData.answer
                text: modelData.label
                iconName: modelData.iconName || ""
                flat: modelData.flat === true
                onClicked: {
                    dialog.answer = modelData.answer
                    dialog.close()
                }
            }
        }
    }
}
