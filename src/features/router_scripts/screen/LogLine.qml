import QtQuick
import Tavix.Theme

// One router log entry, left to right in a monospace face: its time and two blanks in the
// outline colour, then the message.
Item {
    id: line
    property string time
    property string message
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    implicitHeight: Math.max(timeText.implicitHeight, messageText.implicitHeight)
    implicitWidth: 320

    Text {
        id: timeText
        text: line.time + "  "
        font.family: "DejaVu Sans Mono"
        font.pointSize: 8.5
        color: Theme.outline
    }
    Text {
        id: messageText
        x: timeText.width
        width: line.width - timeText.width
        text: line.message
        wrapMode: Text.WrapAnywhere
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        font.family: "DejaVu Sans Mono"
        font.pointSize: 8.5
        color: Theme.onSurface
    }
}
