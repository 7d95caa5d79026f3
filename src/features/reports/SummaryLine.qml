import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// One summary row: the label at the start, the value at the end; or a divider.
RowLayout {
    id: row
    // {label, value, bold, tone ("accent", "error" or none)} or {divider: true}
    property var entry: ({})
    readonly property bool divider: entry.divider === true
    readonly property color toneColor: entry.tone === "error" ? Theme.error
                                       : entry.tone === "accent" ? Theme.readableAccent("#3578CF")
                                       : Theme.onSurface
    spacing: 8

    AppText {
        visible: !row.divider
        Layout.fillWidth: true
        text: row.entry.label || ""
        textStyle: Theme.textStyle(13, 1.35, row.entry.bold ? 700 : 400)
        color: row.entry.bold ? Theme.onSurface : Theme.outline
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    AppText {
        visible: !row.divider
        text: row.entry.value || ""
        textStyle: Theme.textStyle(13, 1.35, row.entry.bold ? 700 : 600)
        color: row.toneColor
        textFormat: Text.PlainText
    }
    Rectangle {
        visible: row.divider
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.alpha(Theme.outlineVariant, 0.5)
    }
}
