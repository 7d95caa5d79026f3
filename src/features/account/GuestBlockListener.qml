import QtQuick
import Tavix.Account

// Placed around the home shell: shows its content unchanged, and while it is placed answers a
// guest's refused writes (and the guest banner's button) with the account upgrade sheet.
Item {
    id: listener
    objectName: "guestBlockListener"
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }

    GuestBlockController {
        id: guard
        view: listener
        onShowSheet: sheet.open()
    }

    GuestUpgradeSheet {
        id: sheet
        onClosed: guard.sheetClosed()
    }
}
