import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.PrintStudio.Widgets

// A whole number between the caller's bounds, changed one step at a time.
Column {
    id: stepper
    property string label
    property int value: 0
    property int min: 0
    property int max: 100
    signal changed(int value)
    readonly property bool canDecrement: StudioWidgets.canDecrement(value, min, enabled)
    readonly property bool canIncrement: StudioWidgets.canIncrement(value, max, enabled)
    spacing: 4

    AppText {
        width: stepper.width
        horizontalAlignment: Text.AlignHCenter
        text: stepper.label
        textStyle: Theme.textStyle(12.5, 1.35, 700)
        maximumLineCount: 2
        opacity: stepper.enabled ? 1 : 0.5
    }
    Item {
        width: stepper.width
        height: buttons.implicitHeight * buttons.scale
        Row {
            id: buttons
            anchors.horizontalCenter: parent.horizontalCenter
            scale: Math.min(1, stepper.width / Math.max(1, implicitWidth))
            transformOrigin: Item.Top
            ToolButton {
                objectName: "minusButton"
                width: 44
                height: 44
                iconName: "remove"
                enabled: stepper.canDecrement
                Accessible.name: "-"
                onClicked: stepper.changed(stepper.value - 1)
            }
            Text {
                width: 34
                height: 44
                text: stepper.value
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.bold: true
            }
            ToolButton {
                objectName: "plusButton"
                width: 44
                height: 44
                iconName: "add"
                enabled: stepper.canIncrement
                Accessible.name: "+"
                onClicked: stepper.changed(stepper.value + 1)
            }
        }
    }
}
