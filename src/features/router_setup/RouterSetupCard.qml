import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.RouterSetup

// The one-tap router setup on the dashboard: hidden once the router lacks nothing; a tap asks,
// then the card shows each step while the setup runs.
PressableScale {
    id: card
    objectName: "routerSetupCard"
    readonly property alias controller: setup
    readonly property bool shown: setup.shown
    visible: shown
    implicitHeight: shown ? body.implicitHeight : 0
    enabled: !setup.running
    tapAction: setup.running ? null : function() {
        if (setup.tap()) dialogComponent.createObject(card).open()
    }

    RouterSetupCardController { id: setup }

    Component {
        id: dialogComponent
        RouterSetupDialog {
            text: setup.dialogText
            onAccepted: setup.start()
        }
    }

    Card {
        id: body
        width: card.width
        RowLayout {
            width: parent.width
            spacing: 12
            Item {
                Layout.preferredWidth: 42
                Layout.preferredHeight: 42
                IconBox {
                    anchors.fill: parent
                    visible: !setup.running
                    iconName: "auto_fix_high"
                    iconSize: 22
                }
                BusyIndicator {
                    objectName: "setupSpinner"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: setup.running
                    running: visible
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                AppText {
                    Layout.fillWidth: true
                    text: "برمجة الراوتر"
                    textStyle: Theme.textStyle(15, 1.35, 700)
                }
                AppText {
                    objectName: "setupSubtitle"
                    Layout.fillWidth: true
                    text: setup.subtitle
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
                StatusPill {
                    objectName: "setupPill"
                    visible: setup.pillText !== ""
                    text: setup.pillText
                    iconName: setup.pillWarning ? "error_outline" : "check_circle"
                    statusColor: setup.pillWarning ? Theme.warning() : Theme.success()
                }
            }
            Icon {
                visible: !setup.running
                name: "chevron_right"
                size: 22
                color: Theme.onSurfaceVariant
            }
        }
    }
}
