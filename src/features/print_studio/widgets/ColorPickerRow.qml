import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.PrintStudio.Widgets

// A colour as a strip of the 20 palette swatches and a hex entry. `value` is a 32-bit ARGB
// number; a swatch is ringed only when it equals the value in all 32 bits.
Column {
    id: picker
    property string label
    property real value: 0xFF000000
    signal changed(real argb)
    readonly property alias hexDialog: dialog
    spacing: 4

    Item {
        width: picker.width
        height: 44
        AppText {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 52
            text: picker.label
            textStyle: Theme.textStyle(12.5, 1.35, 700)
            maximumLineCount: 2
        }
        ToolButton {
            objectName: "hexButton"
            anchors.left: parent.left
            width: 44
            height: 44
            iconName: "tag"
            ToolTip.visible: hovered
            ToolTip.text: "إدخال لون بصيغة Hex"
            Accessible.name: "إدخال لون بصيغة Hex"
            onClicked: dialog.open()
        }
    }
    ListView {
        id: strip
        objectName: "swatches"
        width: picker.width
        height: 44
        orientation: ListView.Horizontal
        clip: true
        model: StudioWidgets.palette
        delegate: Item {
            id: swatch
            objectName: "swatch" + index
            readonly property bool selected: StudioWidgets.sameArgb(modelData, picker.value)
            width: 44
            height: 44
            Accessible.role: Accessible.Button
            Accessible.name: "#" + StudioWidgets.hexText(modelData)
            Accessible.selectable: true
            Accessible.selected: selected
            TapHandler { onTapped: picker.changed(modelData) }
            Rectangle {
                anchors.centerIn: parent
                width: 28
                height: 28
                radius: 14
                color: StudioWidgets.argbColor(modelData)
                border.width: swatch.selected ? 3 : 1
                border.color: swatch.selected ? Theme.primary : Theme.alpha(Theme.outline, 0.6)
            }
        }
    }

    Dialog {
        id: dialog
        objectName: "hexDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(parent ? parent.width - 48 : 360, 360)
        title: StudioWidgets.hexDialogTitle(picker.label)
        onOpened: {
            field.text = StudioWidgets.hexText(picker.value)
            field.forceActiveFocus()
        }
        contentItem: RowLayout {
            // Hex digits read left to right.
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            spacing: 6
            AppText { text: "#"; textStyle: Theme.textStyle(16, 1.35, 700) }
            TextField {
                id: field
                objectName: "hexField"
                Layout.fillWidth: true
                leftToRight: true
                onAccepted: dialog.apply()
            }
        }
        footer: DialogButtonBox {
            LayoutMirroring.enabled: true
            Button { text: "إلغاء"; flat: true; onClicked: dialog.close() }
            Button { objectName: "hexApply"; text: "تطبيق"; flat: true; onClicked: dialog.apply() }
        }
        function apply() {
            dialog.close()
            const argb = StudioWidgets.parseHex(field.text)
            if (argb !== undefined && argb !== null) picker.changed(argb)
        }
    }
}
