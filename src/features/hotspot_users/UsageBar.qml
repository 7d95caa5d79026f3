import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// One usage gauge of a user row: the icon and "<used> / <limit>" (or "• بلا حد"), and under them
// the bar of the ratio when there is one; at 1 or more in the error colour.
ColumnLayout {
    id: bar
    property string iconName
    property string text
    // -1 without a limit.
    property real ratio: -1
    property color color: Theme.primary
    readonly property color shownColor: ratio >= 1 ? Theme.error : color
    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        Icon { name: bar.iconName; size: 15; color: bar.shownColor }
        AppText {
            Layout.fillWidth: true
            text: bar.text
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    AppProgressBar {
        visible: bar.ratio >= 0
        Layout.fillWidth: true
        barHeight: 5
        value: Math.max(0, bar.ratio)
        color: bar.shownColor
    }
}
