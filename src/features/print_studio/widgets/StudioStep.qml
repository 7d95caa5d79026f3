import QtQuick
import Tavix.Theme
import Tavix.PrintStudio.Widgets

// One numbered step of the studio; the caller leaves 12 between steps.
FoldingCard {
    id: step
    property int number: 1
    property string iconName: ""
    property color accent: StudioWidgets.studioColor
    gap: 14
    titleSize: 15
    leading: Row {
        spacing: 10
        Rectangle {
            width: 34
            height: 34
            radius: 12
            color: Theme.alpha(step.accent, 0.14)
            Text {
                anchors.centerIn: parent
                text: step.number
                color: step.accent
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.bold: true
            }
        }
        Icon { name: step.iconName; size: 18; color: step.accent; anchors.verticalCenter: parent.verticalCenter }
    }
}
