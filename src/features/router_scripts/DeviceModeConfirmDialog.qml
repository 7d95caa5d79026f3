import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.RouterScripts

// Follows the wait for the device-mode confirmation on the router: waiting (with the countdown),
// confirmed, timed out or rejected. Closing it leaves the wait running.
Dialog {
    id: dialog
    required property DeviceModeConfirmController controller

    modal: true
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    padding: 20
    closePolicy: Popup.CloseOnEscape
    onClosed: controller.markClosed()

    // A popup lives in the window's overlay, outside the screen's mirrored tree: it mirrors its
    // own parts for the right-to-left layout.
    header: RowLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 10
        Icon {
            Layout.leftMargin: 24
            Layout.topMargin: 14
            name: dialog.controller.titleIcon
            size: 26
            color: dialog.controller.titleIsSuccess ? Theme.success() : Theme.warning()
        }
        AppText {
            objectName: "title"
            Layout.fillWidth: true
            Layout.rightMargin: 24
            Layout.topMargin: 18
            Layout.bottomMargin: 4
            text: dialog.controller.title
            textStyle: Theme.titleLarge
        }
    }

    contentItem: Flickable {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: Math.min(body.implicitHeight, 420)
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator { }

        ColumnLayout {
            id: body
            width: parent.width
            spacing: 12

            AppText {
                objectName: "bodyText"
                Layout.fillWidth: true
                text: dialog.controller.bodyText
                wrapMode: Text.Wrap
            }
            AppText {
                objectName: "flagsLine"
                Layout.fillWidth: true
                visible: dialog.controller.waiting && text !== ""
                text: dialog.controller.flagsLine
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            AppText {
                objectName: "countdown"
                Layout.alignment: Qt.AlignHCenter
                visible: dialog.controller.waiting
                text: dialog.controller.countdown
                textStyle: Theme.displaySmall
                LayoutMirroring.enabled: false
            }
            ProgressBar {
                Layout.fillWidth: true
                visible: dialog.controller.waiting
                indeterminate: true
            }
            AppText {
                objectName: "checkLine"
                Layout.fillWidth: true
                visible: dialog.controller.waiting
                text: dialog.controller.checkLine
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            AppText {
                objectName: "keepWorkingLine"
                Layout.fillWidth: true
                visible: dialog.controller.waiting
                text: dialog.controller.keepWorkingLine
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
    }

    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Button {
            objectName: "retryButton"
            visible: dialog.controller.canRetry
            text: dialog.controller.retryText
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.controller.retry()
        }
        Button {
            objectName: "closeButton"
            text: dialog.controller.closeText
            flat: !dialog.controller.titleIsSuccess
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: dialog.close()
        }
    }
}
