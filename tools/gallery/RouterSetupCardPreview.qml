import QtQuick
import Tavix.Theme
import Tavix.RouterSetup

// The one-tap setup card as the dashboard shows it.
Rectangle {
    color: Theme.surface
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    RouterSetupCard {
        x: 16
        y: 16
        width: parent.width - 32
    }
}
