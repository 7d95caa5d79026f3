import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation

// One screen pushed on a navigator, right to left, with the window's snack bar.
Rectangle {
    id: frame
    property url screen
    property var screenProperties: ({})
    property string snack: ""
    color: Theme.surface
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    NavigationStack {
        id: stack
        anchors.fill: parent
    }
    SnackHost { }
    Component.onCompleted: {
        stack.push(frame.screen, frame.screenProperties)
        if (snack !== "") AppSnack.show(snack, "info")
    }
}
