import QtQuick
import QtQuick.Layouts
import Tavix.Theme

// A labelled gauge: the label at one end, the value bold in the gauge colour at the other, and
// under them a bar of 8 with round ends filled to `fraction` on a track of the colour at 14 %.
ColumnLayout {
    id: gauge
    property string label
    property string value
    property real fraction: 0
    property color gaugeColor: Theme.primary
    readonly property color accent: Theme.readableAccent(gaugeColor)
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        AppText {
            Layout.fillWidth: true
            text: gauge.label
            textStyle: Theme.bodyMedium
        }
        AppText {
            objectName: "gaugeValue"
            text: gauge.value
            textStyle: Theme.titleSmall
            font.bold: true
            color: gauge.accent
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 8
        radius: 4
        color: Theme.alpha(gauge.accent, 0.14)
        Rectangle {
            anchors.right: parent.right
            height: parent.height
            radius: 4
            width: parent.width * Math.max(0, Math.min(1, gauge.fraction))
            color: gauge.accent
        }
    }
}
