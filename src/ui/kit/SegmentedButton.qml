import QtQuick
import Tavix.Theme

// A row of joined segments, one of them selected: at least 44 high, radius 12, label
// 12/1.25/700; selected primary, the others the chip fill.
Item {
    id: segmented
    // [{ label, iconName, value }]
    property var segments: []
    property var value
    property bool enabled: true
    signal selected(var value)

    implicitWidth: row.implicitWidth
    implicitHeight: 44

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: segmented.enabled ? Theme.alpha(Theme.outline, 0.45) : Theme.faint
        clip: true
        Row {
            id: row
            anchors.fill: parent
            anchors.margins: 1
            Repeater {
                model: segmented.segments
                Rectangle {
                    readonly property bool isSelected: modelData.value === segmented.value
                    width: row.width / Math.max(1, segmented.segments.length)
                    height: row.height
                    radius: 11
                    color: !segmented.enabled ? (isSelected ? Theme.faint : "transparent")
                                              : isSelected ? Theme.primary : Theme.chipFill
                    readonly property color ink: !segmented.enabled ? Theme.faded : isSelected ? Theme.onPrimary : Theme.onSurface
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        Icon {
                            visible: (modelData.iconName || "") !== ""
                            name: modelData.iconName || ""
                            size: 16
                            color: parent.parent.ink
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        AppText {
                            text: modelData.label
                            textStyle: Theme.textStyle(12, 1.25, 700, parent.parent.ink)
                            maximumLineCount: 1
                            wrapMode: Text.NoWrap
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: segmented.enabled
                        cursorShape: Qt.PointingHandCursor
                        onClicked: segmented.selected(modelData.value)
                    }
                }
            }
        }
    }
}
