import QtQuick
import Tavix.Theme
import Tavix.UiKit

// Colour swatches with their labels, flowing in lines.
Flow {
    id: legend
    // [{label, color}]
    property var entries: []
    spacing: 14
    Repeater {
        model: legend.entries
        Row {
            id: entry
            required property var modelData
            spacing: 5
            bottomPadding: 6
            Rectangle {
                width: 10
                height: 10
                radius: 3
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.readableAccent(entry.modelData.color)
            }
            AppText {
                text: entry.modelData.label
                textStyle: Theme.bodySmall
                textFormat: Text.PlainText
            }
        }
    }
}
