import QtQuick
import QtQuick.Layouts
import Tavix.Theme

// A label and its value: the label with ": " in bold, then the value filling the rest of the
// width and wrapping under itself. `ltr` writes the value left to right (ids, addresses,
// numbers).
RowLayout {
    id: row
    property string label
    property string value
    property bool ltr: false
    spacing: 4

    AppText {
        Layout.alignment: Qt.AlignTop
        text: row.label + ": "
        textStyle: Theme.textStyle(13, 1.4, 700)
        wrapMode: Text.NoWrap
    }
    AppText {
        objectName: "infoValue"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        // The isolate keeps a Latin value's order; the paragraph still starts at the reading edge.
        text: row.ltr ? "\u2066" + row.value + "\u2069" : row.value
        textStyle: Theme.textStyle(13, 1.4)
        wrapMode: Text.WrapAnywhere
        horizontalAlignment: Text.AlignLeft
    }
}
