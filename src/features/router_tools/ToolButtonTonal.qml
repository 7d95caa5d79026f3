import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme

// A full-width tonal button: the label bold in the accent made readable, on the accent at 14 %;
// while `running` its icon gives way to a spinner in its colour.
Button {
    id: control
    property color accentColor: Theme.primary
    property string iconName: ""
    property bool running: false
    readonly property color accent: Theme.readableAccent(accentColor)

    Layout.fillWidth: true
    implicitHeight: 48
    opacity: enabled ? 1 : 0.55
    background: Rectangle {
        radius: 14
        color: Theme.alpha(control.accent, control.down ? 0.22 : 0.14)
    }
    contentItem: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        BusyIndicator {
            visible: control.running
            running: control.running
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            palette.dark: control.accent
        }
        Icon {
            visible: !control.running && control.iconName !== ""
            name: control.iconName
            size: 18
            color: control.accent
        }
        AppText {
            text: control.text
            textStyle: Theme.labelLarge
            font.bold: true
            color: control.accent
        }
        Item { Layout.fillWidth: true }
    }
}
