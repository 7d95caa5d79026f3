import QtQuick
import Tavix.Theme
import Tavix.PrintStudio.Widgets

// One choice among several as a full-width row; announced as a button with its selected state.
Rectangle {
    id: tile
    property string iconName: ""
    property string title
    property bool selected: false
    property color accent: StudioWidgets.studioColor
    signal tap()

    implicitHeight: Math.max(44, row.implicitHeight + 16)
    radius: 12
    color: selected ? Theme.alpha(accent, 0.14) : Theme.alpha(Theme.onSurface, 0.04)
    border.width: selected ? 1.8 : 1
    border.color: selected ? accent : Theme.outlineVariant
    Behavior on color { ColorAnimation { duration: 200 } }
    Behavior on border.color { ColorAnimation { duration: 200 } }
    Behavior on border.width { NumberAnimation { duration: 200 } }

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.selectable: true
    Accessible.selected: selected
    TapHandler { onTapped: tile.tap() }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 12
        width: parent.width - 24
        spacing: 10
        Icon {
            name: tile.iconName
            size: 22
            color: tile.selected ? tile.accent : Theme.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            width: row.width - 22 - 22 - 20
            anchors.verticalCenter: parent.verticalCenter
            text: tile.title
            textStyle: Theme.textStyle(13, 1.35, 700)
            maximumLineCount: 2
        }
        Icon {
            objectName: "selectionMark"
            name: tile.selected ? "check_circle" : "radio_button_unchecked"
            size: 22
            color: tile.selected ? tile.accent : Theme.outline
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
