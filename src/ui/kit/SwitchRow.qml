import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme

// A dense switch with its title and a small subtitle under it. `checked` shows the stored value;
// toggling only reports the wish (toggledTo), and the owner decides what the switch shows.
Item {
    id: row
    property string title
    property string subtitle: ""
    property bool checked: false
    property bool enabled: true
    signal toggledTo(bool on)

    implicitHeight: Math.max(toggle.implicitHeight, texts.implicitHeight) + 4
    implicitWidth: 320

    RowLayout {
        anchors.fill: parent
        spacing: 10
        ColumnLayout {
            id: texts
            Layout.fillWidth: true
            spacing: 2
            AppText {
                Layout.fillWidth: true
                text: row.title
                textStyle: Theme.titleSmall
            }
            AppText {
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
        Switch {
            id: toggle
            objectName: row.objectName + "Switch"
            enabled: row.enabled
            checked: row.checked
            onToggled: {
                const wanted = checked
                checked = Qt.binding(function() { return row.checked })
                row.toggledTo(wanted)
            }
        }
    }
}
