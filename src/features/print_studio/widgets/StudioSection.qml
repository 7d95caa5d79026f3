import QtQuick
import Tavix.Theme
import Tavix.PrintStudio.Widgets

// A titled section inside a step or page, folding like a step.
FoldingCard {
    id: section
    property string iconName: ""
    property color accent: StudioWidgets.studioColor
    gap: 12
    leading: Rectangle {
        width: 36
        height: 36
        radius: 12
        color: Theme.alpha(section.accent, 0.12)
        Icon { anchors.centerIn: parent; name: section.iconName; size: 20; color: section.accent }
    }
}
