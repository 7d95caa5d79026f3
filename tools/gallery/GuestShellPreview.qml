import QtQuick
import Tavix.Theme
import Tavix.Account
import Tavix.Home

// The home shell of a guest inside its listener, as the onboarding gate places it.
Rectangle {
    color: Theme.surface
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    GuestBlockListener {
        anchors.fill: parent
        HomeShell { anchors.fill: parent }
    }
}
