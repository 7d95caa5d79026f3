import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The generated batch at the top of the studio: its id and card range, the print actions, the
// chunks that did not reach the router and the built sheet.
Rectangle {
    id: banner
    objectName: "resultBanner"
    property Item studio
    readonly property var ctl: studio ? studio.ctl : null
    implicitHeight: column.implicitHeight + 32
    radius: 20
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: "#2F6FD0" }
        GradientStop { position: 1; color: "#123A72" }
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Icon { name: "check_circle"; size: 30; color: "white" }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppText {
                    objectName: "resultTitle"
                    Layout.fillWidth: true
                    text: ctl.resultTitle
                    textStyle: Theme.textStyle(15.5, 1.3, 700, "white")
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                AppText {
                    objectName: "resultRange"
                    Layout.fillWidth: true
                    text: ctl.resultRange
                    textStyle: Theme.textStyle(12.5, 1.35, 500, Qt.rgba(1, 1, 1, 0.9))
                    wrapMode: Text.WordWrap
                }
            }
            HeaderChip {
                objectName: "vaultButton"
                label: "المخزن"
                iconName: "inventory_2"
                tapAction: function() { banner.studio.openVault() }
            }
        }
        PrintActions {
            visible: !ctl.busy
            Layout.fillWidth: true
            ctl: banner.ctl
            onGradient: true
        }
        ColumnLayout {
            visible: ctl.failedChunksText !== ""
            Layout.fillWidth: true
            spacing: 6
            StatusPill {
                objectName: "failedChunksPill"
                Layout.maximumWidth: column.width
                text: ctl.failedChunksText
                statusColor: "#FFB74D"
                iconName: "cloud_off"
            }
            HeaderChip {
                objectName: "bannerCommandsButton"
                label: "تصدير أوامر المايكروتيك"
                iconName: "terminal"
                tapAction: function() { banner.studio.exportCommands() }
            }
        }
        StatusPill {
            objectName: "pdfReadyPill"
            visible: ctl.pdfReadyText !== ""
            Layout.maximumWidth: column.width
            text: ctl.pdfReadyText
            statusColor: "#A5D6A7"
            iconName: "picture_as_pdf"
        }
    }
}
