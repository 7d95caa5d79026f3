import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.AppLock

// The full-window lock screen: a lock icon and the PIN entry, centred, at most 360 wide.
Rectangle {
    id: screen
    property PinEntryController pinEntry
    color: Theme.surface

    MouseArea { anchors.fill: parent }

    Flickable {
        anchors.fill: parent
        anchors.margins: 24
        contentHeight: Math.max(height, column.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: Math.min(360, parent.width)
            x: (parent.width - width) / 2
            y: Math.max(0, (screen.height - 48 - implicitHeight) / 2)
            spacing: 20
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "lock"
                size: 56
                color: Theme.primary
            }
            PinEntryField {
                width: parent.width
                controller: screen.pinEntry
                title: "التطبيق مقفول"
                subtitle: "أدخل رمز الدخول للمتابعة"
                buttonLabel: "دخول"
                autofocus: true
            }
        }
    }
}
