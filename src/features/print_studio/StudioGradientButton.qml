import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The studio's filled action button: a gradient, an icon and a one-line label. Enabled exactly
// when it has a tap action; disabled it stands at half opacity without its shadow.
PressableScale {
    id: button
    property string text
    property string iconName: ""
    property var colors: ["#1E5CAD", "#6E73A8"]
    readonly property bool active: typeof tapAction === "function"
    implicitHeight: 50
    implicitWidth: row.implicitWidth + 32
    opacity: active ? 1 : 0.5
    Behavior on opacity { NumberAnimation { duration: 200 } }
    Accessible.role: Accessible.Button
    Accessible.name: text

    Shadow {
        anchors.fill: parent
        radius: 14
        elevation: 3
        visible: button.active
        opacity: button.active ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: button.colors[1] }
            GradientStop { position: 1; color: button.colors[0] }
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Icon { name: button.iconName; size: 20; color: "white"; anchors.verticalCenter: parent.verticalCenter }
            AppText {
                text: button.text
                textStyle: Theme.textStyle(14.5, 1.25, 700, "white")
                maximumLineCount: 1
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
