import QtQuick
import QtQuick.Controls
import Tavix.Account

// Opens the application's store page; shown only while the "rate_app" switch is on.
ItemDelegate {
    objectName: "rateAppTile"
    text: "قيّم التطبيق"
    iconName: "star"
    subtitle: "قيّمنا على Google Play"
    AccountTilesController { id: tiles }
    visible: tiles.rateAppEnabled
    onClicked: tiles.rateApp()
}
