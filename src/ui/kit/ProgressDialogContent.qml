import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The body of a progress dialog: a bar (indeterminate while the fraction is 0 or less) and
// the line "46% — text".
ColumnLayout {
    id: content
    property real fraction: 0
    property string text
    spacing: 12
    ProgressBar {
        Layout.fillWidth: true
        indeterminate: content.fraction <= 0
        value: Kit.clampProgress(content.fraction)
    }
    AppText {
        objectName: "progressLine"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: Kit.progressLine(content.fraction, content.text)
    }
}
