import QtQuick
import Tavix.Theme
import Tavix.UiKit

// Where the window's snack bar shows: floating 12 from the sides and the bottom, on the inverse
// surface, with the kind's icon and at most four lines of text. Place one over the whole window.
Item {
    id: host
    anchors.fill: parent
    z: 1000

    Component.onCompleted: AppSnack.attachHost()
    Component.onDestruction: AppSnack.detachHost()

    readonly property var kinds: [
        { icon: "info_outline", color: Theme.onInverseSurface },
        { icon: "check_circle", color: Theme.success(true) },
        { icon: "error_outline", color: Theme.danger(true) }
    ]

    Item {
        id: bar
        objectName: "snackBar"
        readonly property var kind: host.kinds[AppSnack.kind]
        x: 12
        width: host.width - 24
        height: content.implicitHeight + 28
        y: AppSnack.visible ? host.height - height - 12 : host.height + 8
        opacity: AppSnack.visible ? 1 : 0
        visible: opacity > 0
        Behavior on y { enabled: !Theme.reduceMotion; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: Theme.reduceMotion ? 0 : 150 } }

        Shadow { anchors.fill: parent; radius: 14; elevation: 3 }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Theme.inverseSurface
        }
        Row {
            id: content
            x: 16
            y: 14
            width: parent.width - 32
            spacing: 10
            Icon {
                id: icon
                name: bar.kind.icon
                size: 18
                color: bar.kind.color
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                objectName: "snackText"
                width: parent.width - icon.width - parent.spacing
                text: AppSnack.message
                maximumLineCount: Kit.snackMaxLines
                textStyle: Theme.textStyle(12.5, 1.45, 500, Theme.onInverseSurface)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
