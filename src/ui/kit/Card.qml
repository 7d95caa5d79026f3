import QtQuick
import Tavix.Theme

// The theme's card surface: fill and shadow of the brightness, radius 18, thin border.
Item {
    id: card
    default property alias content: body.data
    property real radius: 18
    property real padding: 16
    implicitWidth: body.childrenRect.width + 2 * padding
    implicitHeight: body.childrenRect.height + 2 * padding

    Rectangle {
        visible: !Theme.dark
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: -1
        radius: card.radius
        color: Theme.cardShadow
    }
    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: Theme.cardFill
        border.width: 1
        border.color: Theme.cardBorder
    }
    Item {
        id: body
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
