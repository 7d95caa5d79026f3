import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// A tinted notice of one or more lines: an icon and the text, wrapped to the width it is given.
Rectangle {
    id: notice
    property string text
    property string iconName: "info"
    property color tint: Theme.info()
    readonly property color accent: Theme.readableAccent(tint)

    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: Theme.tonalSurface(tint)
    border.color: Theme.tonalBorder(tint)

    RowLayout {
        id: row
        x: 12
        y: 10
        width: parent.width - 24
        spacing: 10
        Icon { Layout.alignment: Qt.AlignTop; name: notice.iconName; size: 18; color: notice.accent }
        AppText {
            Layout.fillWidth: true
            text: notice.text
            textStyle: Theme.bodySmall
            wrapMode: Text.WordWrap
        }
    }
}
