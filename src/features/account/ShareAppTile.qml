import QtQuick
import QtQuick.Controls
import Tavix.Account

// Shares the invitation to download the application.
ItemDelegate {
    objectName: "shareAppTile"
    text: "شارك التطبيق"
    iconName: "share"
    subtitle: "ادعُ أصدقاءك لتحميل تافكس برو"
    AccountTilesController { id: tiles }
    onClicked: tiles.shareApp()
}
