import QtQuick
import Tavix.Theme
import Tavix.UiKit

// One whole-width banner of the home shell: a gradient strip with a soft shadow holding a
// pulsing dot, an icon, a text of at most two lines and a pill at the end; pressable as one
// control that shrinks to 0.98.
PressableScale {
    id: banner
    property color fromColor
    property color toColor
    property string iconName
    property string text
    property string pillText
    property string pillIcon: ""
    property bool pillFilled: false
    // A small label before the pill; none when empty.
    property string badgeText: ""
    property real topInset: 0

    factor: 0.98
    implicitHeight: topInset + 8 + strip.height + 4
    Accessible.role: Accessible.Button
    Accessible.name: text

    Shadow {
        x: strip.x
        y: strip.y
        width: strip.width
        height: strip.height
        radius: 16
        elevation: 3
    }

    Rectangle {
        id: strip
        x: 12
        y: banner.topInset + 8
        width: banner.width - 24
        height: Math.max(48, content.implicitHeight + 20)
        radius: 16
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: banner.fromColor }
            GradientStop { position: 1; color: banner.toColor }
        }

        Row {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            x: 14
            width: parent.width - 28
            spacing: 10

            PulseDot {
                size: 7
                color: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                name: banner.iconName
                size: 20
                color: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                width: content.width - 7 * 2.2 - 20 - pill.width - 3 * content.spacing
                       - (badge.visible ? badge.width + content.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
                text: banner.text
                textStyle: Theme.textStyle(13, 1.35, 700, "white")
                maximumLineCount: 2
            }
            Rectangle {
                id: badge
                objectName: "bannerBadge"
                visible: banner.badgeText !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: badgeLabel.implicitWidth + 14
                height: 22
                radius: 11
                color: Qt.rgba(1, 1, 1, 0.18)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.35)
                AppText {
                    id: badgeLabel
                    anchors.centerIn: parent
                    text: banner.badgeText
                    textStyle: Theme.textStyle(11, 1.2, 700, "white")
                    wrapMode: Text.NoWrap
                }
            }
            Rectangle {
                id: pill
                anchors.verticalCenter: parent.verticalCenter
                width: pillRow.implicitWidth + 20
                height: 28
                radius: 14
                color: banner.pillFilled ? "white" : Qt.rgba(1, 1, 1, 0.22)
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 4
                    Icon {
                        visible: banner.pillIcon.length > 0
                        name: banner.pillIcon
                        size: 15
                        color: banner.pillFilled ? banner.fromColor : "white"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppText {
                        text: banner.pillText
                        textStyle: Theme.textStyle(12, 1.2, 700, banner.pillFilled ? banner.fromColor : "white")
                        wrapMode: Text.NoWrap
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
