import QtQuick
import QtQuick.Controls
import Tavix.Account

// Shares the invitation to download the application.
ItemDelegate {
    objectName: "shareAppTile"
    text: "شارك التطبيق"
    iconName: "share"
    subtitle: "ادعُ أصدقاءك لتحميل تافكس برو"
    // Its width comes from where it is placed: a wrapping subtitle must not size the row.
    implicitWidth: 240
    AccountTilesController { id: tiles }
    onClicked: tiles.shareApp()
}
