import QtQuick
import Tavix.Theme

// A chip: the chip fill, primary when selected (with a check mark), faint when disabled;
// radius 12, a thin outline, label 12/1.25 (700 selected, 600 otherwise).
PressableScale {
    id: chip
    property string label
    property string iconName: ""
    property bool selected: false
    property bool enabled: true
    property color labelColor: Theme.onSurface
    readonly property color textColor: !enabled ? Theme.faded : selected ? Theme.onPrimary : labelColor

    implicitWidth: row.implicitWidth + 16
    implicitHeight: Math.max(32, row.implicitHeight + 10)
    Accessible.checked: selected

    Rectangle {
        width: chip.width
        height: chip.height
        radius: 12
        color: !chip.enabled ? Theme.faint : chip.selected ? Theme.primary : Theme.chipFill
        border.width: 1
        border.color: Theme.alpha(Theme.outline, 0.35)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Icon {
                visible: chip.selected || chip.iconName !== ""
                name: chip.selected ? "check" : chip.iconName
                size: 15
                color: chip.selected ? Theme.onPrimary : chip.enabled ? Theme.onSurface : Theme.faded
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                text: chip.label
                textStyle: Theme.chipLabelStyle(chip.textColor, chip.selected)
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
