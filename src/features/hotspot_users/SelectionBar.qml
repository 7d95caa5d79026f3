import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The bar over the bottom of the users screen while users are selected: clear, the count, and
// the actions on the selection.
Rectangle {
    id: bar
    required property var screen
    readonly property bool ready: !screen.busy && !screen.locked
    implicitHeight: 60
    radius: 20
    color: Theme.inverseSurface

    component BarButton: ToolButton {
        property string iconName
        property string tip
        property color tint: Theme.onInverseSurface
        implicitWidth: 44
        implicitHeight: 44
        ToolTip.visible: hovered
        ToolTip.text: tip
        contentItem: Icon { name: parent.iconName; size: 22; color: parent.enabled ? parent.tint : Theme.alpha(Theme.onInverseSurface, 0.38) }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 2
        BarButton { objectName: "barClear"; iconName: "close"; tip: "إلغاء التحديد"; onClicked: bar.screen.clearSelection() }
        AppText {
            objectName: "barCount"
            text: bar.screen.selectionCount + " محدد"
            textStyle: Theme.textStyle(14, 1.3, 700, Theme.onInverseSurface)
        }
        Item { Layout.fillWidth: true }
        BarButton { objectName: "barDisable"; iconName: "block"; tip: "تعطيل"; enabled: bar.ready; onClicked: bar.screen.barAction("disable") }
        BarButton { objectName: "barEnable"; iconName: "check_circle"; tip: "تفعيل"; enabled: bar.ready; onClicked: bar.screen.barAction("enable") }
        BarButton { objectName: "barEdit"; iconName: "tune"; tip: "تعديل الكارت"; enabled: bar.ready; onClicked: bar.screen.barAction("edit") }
        BarButton { objectName: "barReset"; iconName: "restore"; tip: "تصفير العدّادات"; enabled: bar.ready; onClicked: bar.screen.barAction("reset") }
        BarButton { objectName: "barProfile"; iconName: "swap_horiz"; tip: "تغيير البروفايل"; enabled: bar.ready; onClicked: bar.screen.barAction("profile") }
        BarButton {
            objectName: "barImport"
            visible: bar.screen.selectionHasOutside
            iconName: "move_to_inbox"; tip: "استيراد إلى المخزن"; enabled: bar.ready
            onClicked: bar.screen.barAction("import")
        }
        BarButton {
            objectName: "barDelete"
            iconName: "delete"; tip: "حذف من الراوتر"; tint: Theme.danger(true); enabled: bar.ready
            onClicked: bar.screen.barAction("delete")
        }
    }
}
