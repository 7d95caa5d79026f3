import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account

// The entry to the administration panel; staff only, nothing for everyone else.
Item {
    id: entry
    objectName: "adminEntryCard"
    property string subtitle

    AccountTilesController { id: tiles }

    visible: tiles.staff
    implicitHeight: tiles.staff ? Math.max(88, row.implicitHeight + 32) : 0

    PressableScale {
        anchors.fill: parent
        visible: tiles.staff
        tapAction: function() { tiles.openAdministration() }
        Accessible.name: "لوحة التحكم"
        Rectangle {
            width: entry.width
            height: entry.height
            radius: 18
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#1E5CAD" }
                GradientStop { position: 1; color: "#123A72" }
            }
            RowLayout {
                id: row
                anchors.fill: parent
                anchors.margins: 16
                spacing: 14
                Rectangle {
                    implicitWidth: 52
                    implicitHeight: 52
                    radius: 14
                    color: Qt.rgba(1, 1, 1, 0.16)
                    Icon { anchors.centerIn: parent; name: "admin_panel_settings"; size: 30; color: "white" }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppText {
                        Layout.fillWidth: true
                        text: "لوحة التحكم"
                        textStyle: Theme.textStyle(17.5, 1.25, 700, "white")
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: entry.subtitle
                        textStyle: Theme.textStyle(11.5, 1.35, 0, Qt.rgba(1, 1, 1, 0.88))
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        wrapMode: Text.Wrap
                    }
                }
                Icon { name: "chevron_left"; size: 24; color: "white"; transform: [] }
            }
        }
    }
}
