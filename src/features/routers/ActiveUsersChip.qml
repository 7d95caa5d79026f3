import QtQuick
import Tavix.UiKit
import Tavix.Home
import Tavix.Routers

// The header chip with the number of hotspot users connected now; opens the router settings.
Item {
    id: holder
    objectName: "activeUsersChip"
    readonly property alias label: chip.label
    readonly property bool chipVisible: users.chipVisible
    visible: chipVisible
    implicitWidth: visible ? chip.implicitWidth : 0
    implicitHeight: visible ? chip.implicitHeight : 0

    ActiveUsersChipController { id: users }

    HeaderChip {
        id: chip
        live: true
        label: users.label
        tapAction: function() { AppNavigator.openRouterSettings() }
    }
}
