import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// A question of the users screen: "إلغاء" and the action; replies true only for the action.
Dialog {
    id: dialog
    objectName: "confirmDialog"
    property var reply
    property string body
    property string actionLabel
    property bool danger: false
    property bool accepted_: false

    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    onClosed: reply.give(accepted_)

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        AppText {
            objectName: "confirmBody"
            Layout.fillWidth: true
            text: dialog.body
            textStyle: Theme.bodyMedium
            wrapMode: Text.Wrap
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button {
            objectName: "confirmCancel"
            text: "إلغاء"
            flat: true
            onClicked: dialog.close()
        }
        DangerButton {
            objectName: "confirmAction"
            text: dialog.actionLabel
            danger: dialog.danger
            onClicked: { dialog.accepted_ = true; dialog.close() }
        }
    }
}
