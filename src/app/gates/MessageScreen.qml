import QtQuick
import Tavix.Theme
import Tavix.UiKit

// A full-screen message: the empty-state block with an icon, a title, a text and an action.
Rectangle {
    id: message
    property string iconName: "info"
    property string title
    property string text: ""
    property Item action: null
    color: Theme.surface

    EmptyState {
        anchors.fill: parent
        anchors.margins: 24
        iconName: message.iconName
        title: message.title
        subtitle: message.text
        action: message.action
    }
}
