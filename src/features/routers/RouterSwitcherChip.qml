import QtQuick
import Tavix.UiKit
import Tavix.Routers

// The header chip with the active router's name; opens the router switcher. It takes no space
// for a guest or with fewer than two routers.
Item {
    id: holder
    objectName: "routerSwitcherChip"
    property real spacing: 0
    readonly property alias label: chip.label
    readonly property bool chipVisible: switcher.chipVisible
    // Whether the header that holds the chip wants it; it still hides itself by its own rules.
    property bool shown: true
    visible: shown && chipVisible
    implicitWidth: shown && chipVisible ? chip.implicitWidth + 2 * spacing : 0
    implicitHeight: shown && chipVisible ? chip.implicitHeight + 2 * spacing : 0

    RouterSwitcherController { id: switcher }

    HeaderChip {
        id: chip
        x: holder.spacing
        y: holder.spacing
        label: switcher.chipLabel
        iconName: switcher.chipIcon
        tapAction: function() { RouterSheets.openRouterSwitcher(holder) }
    }
}
