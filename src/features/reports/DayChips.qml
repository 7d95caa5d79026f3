import QtQuick
import Tavix.Theme
import Tavix.UiKit

// A row of choice chips that scrolls sideways: the chosen one filled in the reports' blue with
// white text, the others outlined. Choosing the chosen chip again changes nothing.
Flickable {
    id: chips
    property var values: [7, 30, 90]
    property var selected
    property var textOf: function(value) { return "آخر " + value + " يوماً" }
    signal chosen(var value)

    readonly property color accent: "#4781CC"
    implicitHeight: 44
    width: parent ? parent.width : implicitWidth
    contentWidth: row.implicitWidth
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    clip: true

    Row {
        id: row
        spacing: 8
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: chips.values
            Rectangle {
                id: chip
                required property var modelData
                required property int index
                readonly property bool on: chips.selected === modelData
                objectName: "chip" + index
                height: 34
                width: label.implicitWidth + 28
                radius: 17
                color: on ? chips.accent : "transparent"
                border.width: 1
                border.color: on ? chips.accent : Theme.alpha(chips.accent, 0.3)
                AppText {
                    id: label
                    anchors.centerIn: parent
                    text: chips.textOf(chip.modelData)
                    textStyle: Theme.textStyle(13, 1.25, chip.on ? 700 : 600)
                    color: chip.on ? "white" : Theme.onSurface
                    textFormat: Text.PlainText
                }
                TapHandler {
                    onTapped: if (!chip.on) chips.chosen(chip.modelData)
                }
            }
        }
    }
}
