import QtQuick
import Tavix.Theme
import Tavix.PrintStudio.Widgets

// One choice as a tile: the icon above the title. Selected, it is filled with a gradient of its
// colour and its texts turn white.
Item {
    id: option
    property string iconName: ""
    property string title
    property bool selected: false
    property color accent: StudioWidgets.studioColor
    signal tap()

    implicitWidth: 120
    implicitHeight: Math.max(44, column.implicitHeight + 20)

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.selectable: true
    Accessible.selected: selected
    TapHandler { onTapped: option.tap() }

    Shadow {
        anchors.fill: parent
        radius: 16
        elevation: 3
        color: Theme.alpha(option.accent, 0.35)
        opacity: option.selected ? 1 : 0
        transform: Translate { y: 6 }
        Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    }
    CardBoxItem {
        anchors.fill: parent
        radius: 16
        gradient: option.selected
        fill: option.selected ? option.accent : Theme.alpha(option.accent, 0.07)
        gradientTo: Theme.alpha(option.accent, 0.75)
        showBorder: true
        borderColor: option.selected ? option.accent : Theme.alpha(option.accent, 0.45)
        borderWidth: option.selected ? 0.5 : 1.2
        Behavior on fill { ColorAnimation { duration: 220; easing.type: Easing.OutCubic } }
        Behavior on borderColor { ColorAnimation { duration: 220; easing.type: Easing.OutCubic } }
    }
    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 16
        spacing: 6
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: option.iconName
            size: 24
            color: option.selected ? "white" : option.accent
            scale: option.selected ? 1.15 : 1
            Behavior on scale { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: option.title
            textStyle: Theme.textStyle(12.5, 1.35, 700)
            color: option.selected ? "white" : Theme.onSurface
            maximumLineCount: 2
        }
    }
}
