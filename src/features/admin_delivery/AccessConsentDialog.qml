import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// A consent question about router access: an icon beside the title, a scrollable text, the
// refusal and the consent buttons. `answered` tells true for the consent; any other way of
// closing it counts as a refusal.
Dialog {
    id: dialog
    objectName: "accessConsentDialog"
    property string iconName: "admin_panel_settings"
    property string text
    property string noLabel: "ليس الآن"
    property string yesLabel: "أوافق وأسمح"
    property bool danger: false
    property bool given: false
    signal answered(bool yes)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 480, 480)

    header: RowLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 10
        Item { implicitWidth: 14 }
        Icon {
            Layout.topMargin: 20
            name: dialog.iconName
            size: 26
            color: Theme.primary
        }
        AppText {
            objectName: "consentTitle"
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.rightMargin: 14
            text: dialog.title
            textStyle: Theme.textStyle(16, 1.3, 700)
            wrapMode: Text.Wrap
        }
    }
    contentItem: Flickable {
        implicitHeight: Math.min(body.implicitHeight, 360)
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        AppText {
            id: body
            objectName: "consentBody"
            LayoutMirroring.enabled: true
            width: parent.width
            text: dialog.text
            textFormat: Text.PlainText
            textStyle: Theme.textStyle(14, 1.6)
            wrapMode: Text.Wrap
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button {
            objectName: "consentNo"
            text: dialog.noLabel
            flat: true
            onClicked: dialog.close()
        }
        DangerButton {
            objectName: "consentYes"
            text: dialog.yesLabel
            danger: dialog.danger
            onClicked: { dialog.given = true; dialog.answered(true); dialog.close() }
        }
    }
    onClosed: if (!given) { given = true; answered(false) }
}
