import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// A label, a selectable value in monospace and a button that copies the value.
RowLayout {
    id: row
    property string label
    property string value
    signal copyRequested()
    spacing: 8
    AppText {
        Layout.preferredWidth: 90
        text: row.label
        textStyle: Theme.labelLarge
        color: Theme.onSurfaceVariant
    }
    TextEdit {
        objectName: "copyValue"
        Layout.fillWidth: true
        text: row.value
        readOnly: true
        selectByMouse: true
        font.family: "monospace"
        font.pixelSize: 13
        color: Theme.onSurface
        wrapMode: TextEdit.WrapAnywhere
        horizontalAlignment: Text.AlignLeft
        LayoutMirroring.enabled: false
    }
    ToolButton {
        iconName: "content_copy"
        iconSize: 18
        ToolTip.visible: hovered
        ToolTip.text: "نسخ"
        Accessible.name: "نسخ"
        onClicked: row.copyRequested()
    }
}
