import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation

// One vault screen pushed on a navigator with its properties, right to left, with the window's
// snack bar.
Rectangle {
    id: frame
    property url screen
    property var screenProperties: ({})
    color: Theme.surface
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    NavigationStack {
        id: stack
        objectName: "stack"
        anchors.fill: parent
    }
    SnackHost { }
    Component.onCompleted: stack.push(frame.screen, frame.screenProperties)
}
