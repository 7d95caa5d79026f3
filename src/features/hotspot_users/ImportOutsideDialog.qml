import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The import of the users the vault does not know, narrowed to a profile and an e-mail marker;
// replies {profile, marker} ("" for any) only for "استيراد".
Dialog {
    id: dialog
    objectName: "importOutsideDialog"
    property var reply
    property var screen
    property var profiles: []
    property var markers: []
    property var answer: undefined
    readonly property string profile: profileBox.currentIndex > 0 ? profiles[profileBox.currentIndex - 1] : ""
    readonly property string marker: markerBox.currentIndex > 0 ? markers[markerBox.currentIndex - 1] : ""
    readonly property int count: screen ? screen.outsideCount(profile, marker) : 0

    anchors.centerIn: parent
    modal: true
    title: "استيراد إلى المخزن"
    width: Math.min(parent ? parent.width - 48 : 520, 520)
    onClosed: reply.give(answer)

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 10
        AppText {
            Layout.fillWidth: true
            text: "يُنشئ دفعة \"مستوردة\" لكل بروفايل بكروت المستخدمين غير الموجودين في المخزن (كلمات المرور من الراوتر، والسعر من التعليق إن كان رقماً). كروت VuvaZuv (التعليق = الدقائق) تُستورد مدتها من التعليق ويُسأل عن سعرها."
            textStyle: Theme.bodyMedium
            wrapMode: Text.Wrap
        }
        AppText { text: "البروفايل"; textStyle: Theme.bodySmall; color: Theme.onSurfaceVariant }
        ComboBox {
            id: profileBox
            objectName: "importProfile"
            Layout.fillWidth: true
            model: ["كل البروفايلات"].concat(dialog.profiles)
        }
        AppText {
            visible: dialog.markers.length > 0
            text: "علامة email"; textStyle: Theme.bodySmall; color: Theme.onSurfaceVariant
        }
        ComboBox {
            id: markerBox
            objectName: "importMarker"
            visible: dialog.markers.length > 0
            Layout.fillWidth: true
            model: ["الكل"].concat(dialog.markers)
            displayText: currentText.length > 32 ? currentText.substring(0, 31) + "…" : currentText
        }
        AppText {
            objectName: "importCount"
            Layout.fillWidth: true
            text: "سيُستورد " + dialog.count + " مستخدم"
            textStyle: Theme.textStyle(14, 1.35, 700, Theme.onSurface)
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button { text: "إلغاء"; flat: true; onClicked: dialog.close() }
        Button {
            objectName: "importConfirm"
            text: "استيراد"
            enabled: dialog.count > 0
            onClicked: { dialog.answer = { profile: dialog.profile, marker: dialog.marker }; dialog.close() }
        }
    }
}
