import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The administration screens' action button: filled with a gradient of its colours (the first
// at the right edge), the icon or, while busy, a small spinner in its place, then the label.
// Without an action or while busy it does nothing and shows at 55 % opacity without a shadow.
PressableScale {
    id: button
    property var colors: ["#123A72", "#1E5CAD"]
    property string iconName
    property string label
    property var action: null
    property bool busy: false
    readonly property bool active: typeof action === "function" && !busy

    implicitWidth: Math.max(160, content.implicitWidth + 40)
    implicitHeight: 48
    opacity: active ? 1 : 0.55
    tapAction: active ? function() { button.action() } : null
    Accessible.name: button.label

    Shadow {
        width: button.width
        height: button.height
        radius: 14
        elevation: button.active ? 2 : 0
    }
    Rectangle {
        width: button.width
        height: button.height
        radius: 14
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: button.colors[button.colors.length - 1] }
            GradientStop { position: 1; color: button.colors[0] }
        }
        RowLayout {
            id: content
            anchors.centerIn: parent
            spacing: 8
            Item {
                implicitWidth: 20
                implicitHeight: 20
                Icon {
                    anchors.centerIn: parent
                    visible: !button.busy
                    name: button.iconName
                    size: 20
                    color: "white"
                }
                BusyIndicator {
                    objectName: "busySpinner"
                    anchors.centerIn: parent
                    visible: button.busy
                    running: visible
                    width: 18
                    height: 18
                }
            }
            Text {
                text: button.label
                font: Theme.textStyle(14, 1.25, 700).font
                color: "white"
                textFormat: Text.PlainText
            }
        }
    }
}
