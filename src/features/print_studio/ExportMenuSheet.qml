import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// What to do with the batch's card sheet: print, save or share. `answered` gives "print",
// "save", "share", or "" when dismissed.
Drawer {
    id: sheet
    objectName: "exportMenu"
    property string line
    property string answer: ""
    signal answered(string answer)

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: body.implicitHeight + 32
    Component.onCompleted: parent = Overlay.overlay
    onClosed: {
        answered(answer)
        destroy()
    }

    contentItem: ColumnLayout {
        id: body
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 2
        AppText {
            objectName: "exportMenuLine"
            Layout.fillWidth: true
            Layout.margins: 16
            text: sheet.line
            textStyle: Theme.textStyle(11.5, 1.4, 0)
            color: Theme.onSurfaceVariant
            wrapMode: Text.WrapAnywhere
        }
        Repeater {
            model: [ { label: "طباعة", iconName: "print", answer: "print" },
                     { label: "حفظ PDF", iconName: "save_alt", answer: "save" },
                     { label: "مشاركة PDF", iconName: "share", answer: "share" } ]
            ItemDelegate {
                required property var modelData
                objectName: "export_" + modelData.answer
                Layout.fillWidth: true
                Accessible.name: modelData.label
                onClicked: {
                    sheet.answer = modelData.answer
                    sheet.close()
                }
                contentItem: RowLayout {
                    spacing: 14
                    Icon { name: modelData.iconName; size: 22; color: Theme.primary }
                    AppText {
                        Layout.fillWidth: true
                        text: modelData.label
                        textStyle: Theme.textStyle(14, 1.35, 600)
                    }
                }
            }
        }
    }
}
