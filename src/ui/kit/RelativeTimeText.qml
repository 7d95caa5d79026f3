import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit

// One line of the prefix and the relative time ("آخر تحديث منذ دقيقة"), refreshed every 30 s;
// hovering shows the full date and time.
AppText {
    id: label
    property alias time: model.time
    property alias prefix: model.prefix
    textStyle: Theme.bodySmall
    text: model.text
    maximumLineCount: 1
    wrapMode: Text.NoWrap

    RelativeTime { id: model }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && model.tooltip !== ""
    ToolTip.text: model.tooltip
}
