import QtQuick
import Tavix.Theme

// The bottom navigation bar: 64 high, its own fill, an indicator behind the selected icon,
// labels always shown (11/1.25; 700 and primary selected, 500 and on-surface variant otherwise).
Rectangle {
    id: bar
    // [{ label, iconName }]
    property var destinations: []
    property int currentIndex: 0
    signal activated(int index)

    implicitHeight: 64
    color: Theme.navigationBarFill

    Row {
        anchors.fill: parent
        Repeater {
            model: bar.destinations
            Item {
                readonly property bool isCurrent: index === bar.currentIndex
                width: bar.width / Math.max(1, bar.destinations.length)
                height: bar.height
                Rectangle {
                    id: indicator
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 8
                    width: 56
                    height: 28
                    radius: 14
                    color: parent.isCurrent ? Theme.alpha(Theme.primary, 0.14) : "transparent"
                    Icon {
                        anchors.centerIn: parent
                        name: modelData.iconName
                        size: 22
                        color: parent.parent.isCurrent ? Theme.primary : Theme.onSurfaceVariant
                    }
                }
                AppText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: indicator.bottom
                    anchors.topMargin: 4
                    text: modelData.label
                    textStyle: Theme.textStyle(11, 1.25, parent.isCurrent ? 700 : 500,
                                               parent.isCurrent ? Theme.primary : Theme.onSurfaceVariant)
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.activated(index)
                }
            }
        }
    }
}
