import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

// The theme's card: its fill, radius 18, a thin border, a shadow in the light theme.
T.Frame {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 16
    background: Item {
        Rectangle {
            visible: !Theme.dark
            anchors.fill: parent
            anchors.topMargin: 1
            anchors.bottomMargin: -1
            radius: 18
            color: Theme.cardShadow
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: Theme.cardFill
            border.width: 1
            border.color: Theme.cardBorder
        }
    }
}
