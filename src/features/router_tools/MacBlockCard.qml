import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.RouterTools

// The devices blocked from the hotspot by MAC address, with the field that adds one.
SectionCard {
    id: card
    objectName: "macBlockCard"
    property Item host: card
    readonly property alias controller: ctl
    title: "الأجهزة المحظورة (قائمة سوداء)"
    iconName: "phonelink_erase"
    accentColor: "#B4554D"

    BlockListController { id: ctl; kind: "devices"; host: card.host }
    Component.onCompleted: ctl.load()

    ColumnLayout {
        width: parent.width
        spacing: 10
        AppText {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            text: "حظر نهائي بعنوان MAC — الجهاز لن يستطيع الدخول للهوتسبوت حتى يُرفع الحظر. يمكنك الحظر أيضاً من شاشة الرادار."
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                objectName: "macField"
                Layout.fillWidth: true
                placeholderText: "AA:BB:CC:DD:EE:FF"
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                LayoutMirroring.enabled: false
                horizontalAlignment: TextInput.AlignLeft
                leftPadding: 36
                text: ctl.text
                onTextEdited: ctl.text = text
                onAccepted: ctl.add()
                Icon {
                    name: "memory"
                    size: 18
                    color: Theme.onSurfaceVariant
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            DangerButton {
                objectName: "macAdd"
                text: "حظر"
                icon.name: "block"
                enabled: !ctl.busy
                onClicked: ctl.add()
            }
        }
        BlockListRows {
            Layout.fillWidth: true
            controller: ctl
            rowIcon: "smartphone"
            accent: card.accent
            emptyText: "لا توجد أجهزة محظورة."
            removeIcon: "lock_open"
        }
    }
}
