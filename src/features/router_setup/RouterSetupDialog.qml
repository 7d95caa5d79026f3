import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// What the one-tap setup adds, before it starts: "لاحقاً" or "ابدأ البرمجة".
Dialog {
    id: dialog
    objectName: "routerSetupDialog"
    property string text

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    onClosed: destroy()

    header: RowLayout {
        LayoutMirroring.enabled: true
        spacing: 10
        Item { Layout.preferredWidth: 14 }
        IconBox { Layout.topMargin: 20; iconName: "auto_fix_high"; iconSize: 20 }
        AppText {
            Layout.topMargin: 20
            Layout.fillWidth: true
            text: "برمجة الراوتر"
            textStyle: Theme.textStyle(16, 1.35, 700)
        }
    }
    contentItem: AppText {
        objectName: "routerSetupDialogText"
        LayoutMirroring.enabled: true
        text: dialog.text
        textStyle: Theme.bodyMedium
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button {
            objectName: "laterButton"
            text: "لاحقاً"
            flat: true
            onClicked: dialog.reject()
        }
        Button {
            objectName: "startButton"
            text: "ابدأ البرمجة"
            onClicked: dialog.accept()
        }
    }
}
