import QtQuick
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Routers

// The header chip that tells where the shown data comes from; tapping it opens the router
// connection settings.
HeaderChip {
    DataSourceChipController { id: source }
    label: source.label
    iconName: source.iconName
    live: source.kind === "connected"
    fill: source.kind === "demo" ? "#F57C00"
        : source.kind === "disconnected" ? Qt.rgba(0.55, 0.07, 0.07, 0.5)
        : Qt.rgba(1, 1, 1, 0.18)
    tapAction: function() { AppNavigator.openRouterSettings() }
}
