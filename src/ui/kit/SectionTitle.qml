import QtQuick
import QtQuick.Layouts
import Tavix.Theme

// A heading row: an accent bar, an optional icon, the title and an optional status pill.
RowLayout {
    id: heading
    property string title
    property color accentColor: Theme.primary
    property string iconName: ""
    property Item pill: null
    readonly property color accent: Theme.readableAccent(accentColor)
    spacing: 0

    Rectangle {
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        implicitWidth: 3
        implicitHeight: 16
        radius: 1.5
        color: heading.accent
    }
    Icon {
        visible: heading.iconName !== ""
        Layout.leftMargin: 8
        name: heading.iconName
        size: 15
        color: heading.accent
    }
    AppText {
        Layout.fillWidth: true
        Layout.leftMargin: heading.iconName !== "" ? 6 : 8
        text: heading.title
        textStyle: Theme.titleMedium
        maximumLineCount: 2
    }
    Item {
        visible: heading.pill !== null
        Layout.leftMargin: 8
        implicitWidth: heading.pill ? heading.pill.implicitWidth : 0
        implicitHeight: heading.pill ? heading.pill.implicitHeight : 0
        children: heading.pill ? [heading.pill] : []
    }
}
