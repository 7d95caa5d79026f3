import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The bar under a batch's cards: reprint and sell while nothing is selected; the selection's
// count, share, delete and cancel once cards are selected.
Rectangle {
    id: bar
    required property var details
    signal reprint()
    signal cancelSelection()
    signal deleteSelection()
    readonly property bool selecting: details.selectionCount > 0

    implicitHeight: 76
    color: Theme.popupFill
    radius: 22
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 22; color: parent.color }
    Rectangle { width: parent.width; height: 1; color: Theme.divider }

    RowLayout {
        objectName: "batchActions"
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10
        opacity: bar.selecting ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { enabled: !Theme.reduceMotion; NumberAnimation { duration: 250 } }
        Button {
            objectName: "reprintButton"
            kind: "outlined"
            iconName: "print"
            text: "إعادة طباعة"
            onClicked: bar.reprint()
        }
        Button {
            objectName: "sellButton"
            Layout.fillWidth: true
            iconName: "point_of_sale"
            text: "بيع كروت (" + bar.details.sellCount + ")"
            enabled: bar.details.sellCount >= 1
            opacity: enabled ? 1 : 0.5
            onClicked: bar.details.menu("sell")
        }
    }

    RowLayout {
        objectName: "selectionActions"
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8
        opacity: bar.selecting ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { enabled: !Theme.reduceMotion; NumberAnimation { duration: 250 } }
        StatusPill {
            objectName: "selectionCount"
            text: bar.details.selectionCount + " محدد"
            statusColor: Theme.primary
        }
        Button {
            objectName: "clearSelection"
            kind: "text"
            text: "إلغاء التحديد"
            onClicked: bar.details.clearSelection()
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "shareSelection"
            kind: "outlined"
            iconName: "share"
            ToolTip.visible: hovered
            ToolTip.text: "مشاركة"
            onClicked: bar.details.shareSelected()
        }
        Button {
            objectName: "deleteSelection"
            kind: "outlined"
            accent: Theme.error
            iconName: "delete_forever"
            enabled: !bar.details.locked
            ToolTip.visible: hovered
            ToolTip.text: "حذف نهائي (من المخزن والراوتر)"
            onClicked: bar.deleteSelection()
        }
        Button {
            objectName: "cancelSelection"
            iconName: bar.details.locked ? "lock" : "block"
            text: bar.details.locked ? "قفل الطوارئ" : "إلغاء الكروت"
            enabled: !bar.details.locked
            accent: "#8A3030"
            background: Rectangle {
                implicitHeight: 44
                radius: 14
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: parent.parent.enabled ? "#8A3030" : Theme.faint }
                    GradientStop { position: 1; color: parent.parent.enabled ? "#BE6259" : Theme.faint }
                }
            }
            onClicked: bar.cancelSelection()
        }
    }
}
