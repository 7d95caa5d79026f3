import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit

// The internet port looks wrong before a factory setup: "رجوع" stops, "أكمل رغم ذلك" goes on.
// Closed any other way, it stops.
Dialog {
    id: dialog
    objectName: "factoryWarningDialog"
    property string text
    signal goOn()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    title: "لا كابل إنترنت في ether1"
    onClosed: destroy()

    contentItem: AppText {
        objectName: "factoryWarningText"
        LayoutMirroring.enabled: true
        text: dialog.text
        textStyle: Theme.bodyMedium
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button {
            objectName: "stopButton"
            text: "رجوع"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "goOnButton"
            text: "أكمل رغم ذلك"
            onClicked: { dialog.close(); dialog.goOn() }
        }
    }
}
