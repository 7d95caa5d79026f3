import QtQuick
import QtQuick.Controls
import Tavix.App
import Tavix.AppLock
import Tavix.Gates
import Tavix.Navigation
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
                NavigationStack {
                    id: navigator
                    objectName: "navigator"
                    anchors.fill: parent
                    initialItem: Root { }
                }
            }
        }
    }

    // The window's snack bar, over everything.
    SnackHost { }
}
