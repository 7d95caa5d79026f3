import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit

// The full-screen splash: blue gradient, the print icon in a translucent box, the product name
// and a small white spinner; the content fades in.
Rectangle {
    id: splash
    objectName: "splash"
    gradient: Gradient {
        GradientStop { position: 0; color: "#0D47A1" }
        GradientStop { position: 1; color: "#1E6FD9" }
    }

    FadeSlideIn {
        anchors.centerIn: parent
        width: column.implicitWidth
        height: column.implicitHeight
        Column {
            id: column
            spacing: 14
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 84
                height: 84
                radius: 24
                color: Qt.rgba(1, 1, 1, 0.16)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.28)
                Icon {
                    anchors.centerIn: parent
                    name: "print"
                    size: 44
                    color: "white"
                }
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "تافكس برو"
                textStyle: Theme.textStyle(30, 1.3, 800, "white")
                wrapMode: Text.NoWrap
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Tavix Pro"
                textStyle: Theme.textStyle(15, 1.3, 500, Qt.rgba(1, 1, 1, 0.85))
                wrapMode: Text.NoWrap
            }
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 28
                height: 28
                color: "white"
                running: splash.visible
            }
        }
    }
}
