import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account.Admin

// The administration panel page. An operator (also while signed out or while the profile loads)
// sees only the lock; staff see the panel of their role, built afresh whenever the role changes.
Page {
    id: screen
    objectName: "adminScreen"
    readonly property alias controller: gate
    readonly property string panelKey: gate.panelKey

    function close() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
    }

    AdminPanelController { id: gate }

    Keys.onEscapePressed: screen.close()
    background: Rectangle { color: Theme.surface }

    EmptyState {
        objectName: "adminLocked"
        anchors.fill: parent
        visible: !gate.open
        iconName: "lock"
        title: "هذه اللوحة للإدارة فقط"
        action: Button {
            objectName: "lockedBack"
            text: "رجوع"
            onClicked: screen.close()
        }
    }

    PartLoader {
        id: panelLoader
        objectName: "adminPanelLoader"
        anchors.fill: parent
        active: gate.open
        sourceComponent: AdminPanel {
            controller: gate
            onCloseRequested: screen.close()
        }
    }
    // A new role: the panel is made again, with its tabs and the first one selected.
    onPanelKeyChanged: {
        panelLoader.active = false
        panelLoader.active = Qt.binding(function() { return gate.open })
    }
}
