import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The rule against shared connections: its state, the switch and what it does.
Card {
    id: card
    objectName: "ttlCard"
    property var controller
    padding: 16
    implicitHeight: column.implicitHeight + 2 * padding
    readonly property color blue: Theme.readableAccent("#6492CE")

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            IconBox {
                iconName: "share"
                accent: card.controller.ttlEnabled ? card.blue : Theme.onSurfaceVariant
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                AppText { text: "منع مشاركة الإنترنت"; textStyle: Theme.titleMedium }
                StatusPill {
                    objectName: "ttlPill"
                    text: card.controller.ttlPill
                    iconName: card.controller.ttlPillIcon
                    statusColor: card.controller.ttlPillTone === "error" ? Theme.error
                                 : card.controller.ttlPillTone === "accent" ? "#6492CE" : Theme.onSurfaceVariant
                }
            }
            Switch {
                objectName: "ttlSwitch"
                checked: card.controller.ttlEnabled
                enabled: card.controller.ttlSwitchEnabled
                // The switch shows the state as read; the refresh after the change brings the new one.
                onToggled: {
                    card.controller.setTtl(checked)
                    checked = Qt.binding(function() { return card.controller.ttlEnabled })
                }
            }
        }
        Repeater {
            model: card.controller.ttlExplanation
            delegate: AppText {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: modelData
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
        StatusPill {
            objectName: "ttlLockPill"
            visible: card.controller.locked
            text: "قفل الطوارئ مفعّل — التبديل موقوف"
            iconName: "lock"
            statusColor: Theme.error
        }
    }
}
