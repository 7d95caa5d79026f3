import QtQuick
import Tavix.Theme
import Tavix.UiKit

// The fixed-height frame of a chart: the chart laid out left to right, or in its empty state
// the placeholder with the title "لا توجد بيانات بعد" and the message.
Item {
    id: box
    property bool empty: false
    property string message: ""
    property real boxHeight: 220
    default property alias content: holder.data

    implicitHeight: empty ? 120 : boxHeight

    EmptyState {
        objectName: "chartEmpty"
        anchors.fill: parent
        visible: box.empty
        iconName: "insights"
        title: "لا توجد بيانات بعد"
        subtitle: box.message
    }
    Item {
        id: holder
        anchors.fill: parent
        visible: !box.empty
        // Charts read left to right, with the value axis on the left, in either direction.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
    }
}
