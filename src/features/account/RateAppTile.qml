import QtQuick
import QtQuick.Controls
import Tavix.Account

// Opens the application's store page; shown only while the "rate_app" switch is on.
ItemDelegate {
    objectName: "rateAppTile"
    text: "قيّم التطبيق"
    iconName: "star"
    subtitle: "قيّمنا على Google Play"
    // Its width comes from where it is placed: a wrapping subtitle must not size the row.
    implicitWidth: 240
    AccountTilesController { id: tiles }
    visible: tiles.rateAppEnabled
    onClicked: tiles.rateApp()
}
