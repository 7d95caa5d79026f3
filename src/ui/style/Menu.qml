import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

// The popup menu: its own fill, radius 14, elevation 3.
T.Menu {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    margins: 0
    padding: 6
    overlap: 1

    delegate: MenuItem {}

    contentItem: ListView {
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
    }

    background: Item {
        implicitWidth: 200
        Shadow {
            anchors.fill: parent
            radius: 14
            elevation: 3
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Theme.popupFill
        }
    }
}
