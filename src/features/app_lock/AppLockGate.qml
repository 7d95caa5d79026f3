import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit
import Tavix.AppLock

// Wraps the whole navigator once: while the lock is on, the lock screen (or a splash while the
// PIN state is read) covers everything. The application stays built underneath, so it keeps
// its state and its background work while covered.
Item {
    id: gate
    default property alias content: holder.data

    AppLockGateController {
        id: lock
        window: gate.Window.window
    }

    Item {
        id: holder
        anchors.fill: parent
        // Nothing underneath takes the keyboard while covered.
        enabled: lock.cover === "none"
    }

    Rectangle {
        objectName: "appLockSplash"
        anchors.fill: parent
        visible: lock.cover === "splash"
        color: Theme.surface
        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
        }
        MouseArea { anchors.fill: parent }
    }

    PartLoader {
        objectName: "appLockScreen"
        anchors.fill: parent
        active: lock.cover === "lock"
        sourceComponent: LockScreen { pinEntry: lock.pinEntry }
    }
}
