import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account.Admin
import Tavix.AdminDelivery

// The router access cards as their screens place them: the dashboard's invitation, and the
// delivery tab's key card with its dialogs.
Rectangle {
    color: Theme.surface
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    ColumnLayout {
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        AdminAccessPromptCard { Layout.fillWidth: true }
        AdminKeyCard { Layout.fillWidth: true }
    }
    SnackHost { }
}
