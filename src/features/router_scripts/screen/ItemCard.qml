import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// One managed item: its title and state, what it does, and its install and switch buttons, or a
// progress bar while its action runs.
Card {
    id: card
    required property var item
    signal installPressed()
    signal togglePressed()
    objectName: "itemCard"
    padding: 14

    readonly property color tint: item.tone === "error" ? Theme.error
        : item.tone === "installed" ? "#6492CE"
        : item.tone === "update" ? "#EF6C00"
        : item.tone === "disabled" ? "#607D8B"
        : Theme.outline

    ColumnLayout {
        width: parent.width
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppText {
                Layout.fillWidth: true
                text: card.item.title
                textStyle: Theme.titleSmall
            }
            StatusPill {
                objectName: "statePill"
                text: card.item.stateLabel
                statusColor: card.tint
                iconName: card.item.installed ? "check_circle" : "info"
            }
        }
        AppText {
            Layout.fillWidth: true
            text: card.item.description
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
        AppText {
            Layout.fillWidth: true
            visible: card.item.note !== ""
            LayoutMirroring.enabled: false
            horizontalAlignment: Text.AlignLeft
            text: card.item.note
            textStyle: Theme.bodySmall
            color: Theme.readableAccent(card.tint)
        }
        ProgressBar {
            objectName: "busyBar"
            Layout.fillWidth: true
            visible: card.item.busy
            indeterminate: true
        }
        Flow {
            Layout.fillWidth: true
            visible: !card.item.busy
            spacing: 8
            Button {
                objectName: "installButton"
                visible: card.item.installKind !== "none"
                kind: card.item.installKind
                iconName: card.item.installIcon
                text: card.item.installText
                onClicked: card.installPressed()
            }
            Button {
                objectName: "toggleButton"
                visible: card.item.toggleText !== ""
                kind: "text"
                iconName: card.item.toggleIcon
                text: card.item.toggleText
                onClicked: card.togglePressed()
            }
        }
    }
}
