import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// A question with its answers: `answers` is [{label, value, kind}] with kind "text", "filled"
// or "danger" (filled in the error colour). `answered` gets the chosen value, or "" when the
// dialog is dismissed. Destroys itself once answered.
Dialog {
    id: dialog
    property string text
    property var answers: []
    property string iconName: ""
    property color iconColor: Theme.error
    property string chosen: ""
    signal answered(string value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    onClosed: { answered(chosen); destroy() }

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 12
        Icon {
            visible: dialog.iconName !== ""
            Layout.alignment: Qt.AlignHCenter
            name: dialog.iconName
            size: 32
            color: dialog.iconColor
        }
        AppText {
            objectName: "askText"
            Layout.fillWidth: true
            text: dialog.text
            textStyle: Theme.bodyMedium
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Repeater {
            model: dialog.answers
            Button {
                required property var modelData
                objectName: "answer_" + modelData.value
                text: modelData.label
                flat: modelData.kind === "text"
                onClicked: { dialog.chosen = modelData.value; dialog.close() }
                // A filled answer on the primary colour, a danger one on the error colour.
                background: Rectangle {
                    visible: modelData.kind !== "text"
                    implicitHeight: 44
                    radius: 14
                    color: modelData.kind === "danger" ? Theme.danger() : Theme.primary
                }
            }
        }
    }
}
