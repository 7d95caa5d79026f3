import QtQuick
import Tavix.Theme

// An empty screen for the sell-cards dialog to open over.
Rectangle {
    objectName: "sellPreview"
    color: Theme.surface
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
}
