import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// One hotspot user: the state stripe, the selection mark, the name with its live dot and state
// pill, the profile and card chips, the time and data gauges and the validity footer.
PressableScale {
    id: row
    required property var user
    property bool selectionMode: false
    signal tapped()
    signal longPressed()

    implicitHeight: body.implicitHeight + 24
    tapAction: function() { row.tapped() }
    longPressAction: function() { row.longPressed() }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: row.user.selected ? Theme.alpha("#00838F", 0.08) : Theme.cardFill
        border.width: row.user.selected ? 1.5 : 1
        border.color: row.user.selected ? "#00838F" : Theme.outlineVariant
    }

    Rectangle {
        width: 4
        height: parent.height - 16
        radius: 2
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 4
        color: row.user.stateColor
    }

    RowLayout {
        id: body
        x: 16
        y: 12
        width: parent.width - 28
        spacing: 10

        Icon {
            objectName: "selectionMark"
            visible: row.selectionMode
            name: row.user.selected ? "check_circle" : "radio_button_unchecked"
            size: 22
            color: row.user.selected ? "#00838F" : Theme.outline
            Layout.alignment: Qt.AlignTop
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "userName"
                    Layout.fillWidth: true
                    // The layout gives whole pixels: a fractional width would elide the name.
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: row.user.name
                    font.family: "monospace"
                    font.bold: true
                    font.pixelSize: 14
                    color: Theme.onSurface
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                    LayoutMirroring.enabled: false
                }
                PulseDot { visible: row.user.online; color: "#43A047"; size: 8 }
                Item { Layout.fillWidth: true }
                StatusPill { text: row.user.stateLabel; statusColor: row.user.stateColor }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: row.user.chips
                    StatusPill {
                        required property var modelData
                        text: modelData.text
                        statusColor: modelData.color
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                UsageBar {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    iconName: "schedule"
                    text: row.user.timeText
                    ratio: row.user.timeRatio
                    color: "#00838F"
                }
                UsageBar {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    iconName: "data_usage"
                    text: row.user.dataText
                    ratio: row.user.dataRatio
                    color: "#5187CD"
                }
            }

            AppText {
                visible: text !== ""
                Layout.fillWidth: true
                text: row.user.footer
                textStyle: Theme.bodySmall
                color: row.user.footerError ? Theme.error : Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
    }
}
