import QtQuick
import Tavix.Account

// Placed around the home shell: shows its content unchanged; keeps this device the account's
// one active device, signing it out with a notice when another device took the session.
Item {
    id: wrapper
    objectName: "sessionGuard"
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }

    SessionGuardController { view: wrapper }
}
