import QtQuick
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Routers

// The header chip with the number of hotspot users connected now; opens the router settings.
Item {
    id: holder
    objectName: "activeUsersChip"
    readonly property alias label: chip.label
    readonly property bool chipVisible: users.chipVisible
    // Whether the header that holds the chip wants it; it still hides itself by its own rules.
    property bool shown: true
    visible: shown && chipVisible
    implicitWidth: shown && chipVisible ? chip.implicitWidth : 0
    implicitHeight: shown && chipVisible ? chip.implicitHeight : 0

    ActiveUsersChipController { id: users }

    HeaderChip {
        id: chip
        live: true
        label: users.label
        tapAction: function() { AppNavigator.openRouterSettings() }
    }
}
