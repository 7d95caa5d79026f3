import QtQuick
import QtQuick.Controls
import Tavix.App
import Tavix.AppLock
import Tavix.Gates
import Tavix.Home
import Tavix.Theme
import Tavix.UiKit

// The root view: the frame placed once around everything the user sees.
Item {
    id: root

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    FrameMetrics {
        id: frame
        availableWidth: root.width
    }

    Binding {
        target: Theme
        property: "textScale"
        value: frame.textScale
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    Item {
        id: content
        objectName: "frameContent"
        width: frame.contentWidth
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter

        AppLockGate {
            anchors.fill: parent
            PosGate {
                anchors.fill: parent
                StackView {
                    id: navigator
                    objectName: "navigator"
                    anchors.fill: parent
                    initialItem: Root { }
                }
            }
        }
    }

    Connections {
        target: AppNavigator
        function onPushRequested(route) { navigator.push(route) }
        function onPopToRootRequested() { navigator.pop(null) }
    }

    // The window's snack bar, over everything.
    SnackHost { }
}
