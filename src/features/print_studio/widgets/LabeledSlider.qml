import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.PrintStudio.Widgets

// A slider under its label and value text. The slider stands at the value held within its
// range; the header shows the value as given.
Column {
    id: labeled
    property string label
    property real value: 0
    property real min: 0
    property real max: 1
    property int divisions: 10
    property var format: function(v) { return String(v) }
    signal changed(real value)
    spacing: 2

    property real pending: 0
    function flush() { labeled.changed(labeled.pending) }

    Item {
        width: labeled.width
        height: Math.max(title.implicitHeight, valueText.implicitHeight)
        AppText {
            id: title
            anchors.right: parent.right
            width: parent.width - valueText.implicitWidth - 8
            text: labeled.label
            textStyle: Theme.textStyle(12.5, 1.35, 700)
            maximumLineCount: 2
        }
        Text {
            id: valueText
            objectName: "sliderValue"
            anchors.left: parent.left
            text: labeled.format(labeled.value)
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.bold: true
        }
    }
    Slider {
        id: slider
        objectName: "slider"
        width: labeled.width
        height: 36
        from: labeled.min
        to: labeled.max
        stepSize: labeled.divisions > 0 ? (labeled.max - labeled.min) / labeled.divisions : 0
        snapMode: Slider.SnapAlways
        value: StudioWidgets.sliderPosition(labeled.value, labeled.min, labeled.max)
        // The steps of a drag that arrive before the last one is shown go out as the last one.
        onMoved: {
            labeled.pending = value
            Qt.callLater(labeled.flush)
        }
        ToolTip.visible: pressed
        ToolTip.text: labeled.format(value)
    }
}
