import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.HotspotUsers

// The router's profiles to move users to; replies the chosen profile's name.
Drawer {
    id: sheet
    objectName: "profilePickerSheet"
    property var reply
    property int count: 1
    property string chosen: ""
    readonly property real windowHeight: parent ? parent.height : 800

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: Math.min(windowHeight * 0.8, body.implicitHeight + topPadding + 24)
    onClosed: reply.give(chosen)

    ProfilePickerController { id: picker }

    contentItem: Flickable {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        contentHeight: body.implicitHeight
        clip: true
        ColumnLayout {
            id: body
            width: parent.width
            spacing: 4
            SkeletonList {
                visible: picker.phase === "loading"
                interactive: false
                Layout.fillWidth: true
                Layout.preferredHeight: 3 * rowHeight + 24
                rowCount: 3
            }
            ErrorCard {
                visible: picker.phase === "error"
                Layout.fillWidth: true
                Layout.margins: 16
                title: "تعذر قراءة البروفايلات"
                message: picker.errorText
                onRetry: function() { picker.retry() }
            }
            AppText {
                visible: picker.phase === "ready"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: "بروفايل جديد لـ " + sheet.count + " مستخدم"
                textStyle: Theme.titleSmall
            }
            Repeater {
                model: picker.phase === "ready" ? picker.entries : []
                ItemDelegate {
                    required property var modelData
                    objectName: "profile_" + modelData.name
                    Layout.fillWidth: true
                    iconName: "badge"
                    text: modelData.name
                    subtitle: modelData.summary
                    onClicked: { sheet.chosen = modelData.name; sheet.close() }
                }
            }
        }
    }
}
