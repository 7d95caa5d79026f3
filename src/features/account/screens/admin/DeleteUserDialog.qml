import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// Deleting an account's data: what goes and what stays, and the choice. Answers "delete",
// "disable" (offered while the account is not disabled) or nothing.
Dialog {
    id: dialog
    objectName: "deleteUserDialog"
    property string text
    property bool disableInstead: true
    signal answered(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: "حذف بيانات الحساب"
    width: Math.min(parent ? parent.width - 48 : 520, 520)
    onClosed: answered(undefined)

    contentItem: Flickable {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: Math.min(body.implicitHeight, 320)
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        AppText {
            id: body
            objectName: "deleteText"
            width: parent.width
            text: dialog.text
            textStyle: Theme.bodyMedium
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button {
            text: "إلغاء"
            flat: true
            onClicked: { dialog.answered(undefined); dialog.close() }
        }
        Button {
            objectName: "disableInstead"
            visible: dialog.disableInstead
            kind: "tonal"
            text: "إيقاف بدلاً من ذلك"
            onClicked: { dialog.answered("disable"); dialog.close() }
        }
        DangerButton {
            objectName: "deleteForGood"
            text: "حذف نهائي"
            onClicked: { dialog.answered("delete"); dialog.close() }
        }
    }
}
