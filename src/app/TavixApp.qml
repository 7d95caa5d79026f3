import QtQuick
import QtQuick.Controls
import Tavix.App

// The root view: the frame placed once around everything the user sees.
Item {
    id: root

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    FrameMetrics {
        id: frame
        availableWidth: root.width
    }

    Rectangle {
        anchors.fill: parent
        color: "#F7F9FC"
    }

    Item {
        id: content
        objectName: "frameContent"
        width: frame.contentWidth
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter

        RootPlaceholder {
            anchors.fill: parent
            textScale: frame.textScale
        }
    }
}
