import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// One card the lookup found: the status stripe and ticket, the title and "<id> • #<serial>", the
// pills and the key/value lines; a tap opens its batch.
PressableScale {
    id: tile
    required property var result
    signal opened()

    implicitHeight: frame.implicitHeight
    tapAction: function() { tile.opened() }

    Rectangle {
        id: frame
        width: parent.width
        implicitHeight: body.implicitHeight + 24
        radius: 16
        color: Theme.cardFill
        border.width: 1
        border.color: Theme.outlineVariant
        clip: true

        Rectangle {
            width: 5
            height: parent.height
            anchors.left: parent.left
            color: tile.result.color
        }

        ColumnLayout {
            id: body
            x: 18
            y: 12
            width: parent.width - 32
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Icon { name: "confirmation_number"; size: 22; color: tile.result.color }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "resultTitle"
                        Layout.fillWidth: true
                        text: tile.result.title
                        font.family: "monospace"
                        font.bold: true
                        font.pixelSize: 15
                        color: Theme.onSurface
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: tile.result.subtitle
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                    }
                }
                Icon { name: "chevron_right"; size: 20; color: Theme.onSurfaceVariant }
            }

            Flow {
                objectName: "resultPills"
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: tile.result.pills
                    StatusPill {
                        required property var modelData
                        text: modelData.text
                        statusColor: modelData.color
                        iconName: modelData.icon
                        live: modelData.live === true
                        HoverHandler { id: hover }
                        ToolTip.visible: hover.hovered && modelData.tooltip !== ""
                        ToolTip.text: modelData.tooltip
                    }
                }
            }

            Flow {
                objectName: "resultFacts"
                Layout.fillWidth: true
                spacing: 14
                Repeater {
                    model: tile.result.facts
                    Row {
                        required property var modelData
                        spacing: 4
                        AppText {
                            text: modelData.key + ":"
                            textStyle: Theme.bodySmall
                            color: Theme.outline
                        }
                        AppText {
                            text: modelData.value
                            textStyle: Theme.textStyle(12, 1.35, 600, Theme.onSurface)
                        }
                    }
                }
            }
        }
    }
}
