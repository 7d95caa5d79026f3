import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// One batch of the vault list: the accent stripe, id, age and profile, the card count, the
// pills, and the consumption bar with a dot per status once the batch has cards.
PressableScale {
    id: tile
    required property var batch
    signal opened()
    signal quickActions()

    implicitHeight: card.implicitHeight
    tapAction: function() { tile.opened() }
    longPressAction: function() { tile.quickActions() }

    Card {
        id: card
        width: parent.width
        padding: 0
        implicitHeight: body.implicitHeight + 24

        Rectangle {
            width: 4
            height: parent.height - 16
            y: 8
            anchors.left: parent.left
            radius: 2
            color: tile.batch.accent
        }

        ColumnLayout {
            id: body
            x: 16
            y: 12
            width: parent.width - 30
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                IconBox { iconName: "layers"; accent: tile.batch.accent }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppText {
                        objectName: "batchTitle"
                        Layout.fillWidth: true
                        text: tile.batch.title
                        textStyle: Theme.titleSmall
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        wrapMode: Text.NoWrap
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: tile.batch.subtitle
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        wrapMode: Text.NoWrap
                        HoverHandler { id: ageHover }
                        ToolTip.visible: ageHover.hovered
                        ToolTip.text: tile.batch.tooltip
                    }
                }
                ColumnLayout {
                    spacing: 0
                    AppText {
                        Layout.alignment: Qt.AlignHCenter
                        text: tile.batch.countText
                        textStyle: Theme.textStyle(20, 1.1, 800, Theme.readableAccent(tile.batch.accent))
                    }
                    AppText {
                        Layout.alignment: Qt.AlignHCenter
                        text: "كارت"
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: tile.batch.pills
                    StatusPill {
                        required property var modelData
                        text: modelData.text
                        statusColor: modelData.color
                        iconName: modelData.icon
                    }
                }
            }

            ColumnLayout {
                objectName: "consumption"
                visible: tile.batch.hasProgress
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    AppProgressBar {
                        Layout.fillWidth: true
                        value: tile.batch.progress
                        color: tile.batch.accent
                    }
                    AppText {
                        text: tile.batch.progressText
                        textStyle: Theme.labelMedium
                        color: Theme.onSurfaceVariant
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: tile.batch.dots
                        Row {
                            required property var modelData
                            spacing: 4
                            Rectangle {
                                width: 8; height: 8; radius: 4
                                anchors.verticalCenter: parent.verticalCenter
                                color: modelData.color
                            }
                            AppText {
                                text: modelData.text
                                textStyle: Theme.labelSmall
                                color: Theme.onSurfaceVariant
                            }
                        }
                    }
                }
            }
        }
    }
}
