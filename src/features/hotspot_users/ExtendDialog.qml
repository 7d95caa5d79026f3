import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// How much longer a user's card lasts: what changes for its kind, the amount and its unit;
// replies {amount, unit} (0 minutes, 1 hours, 2 days) only for "تمديد".
Dialog {
    id: dialog
    objectName: "extendDialog"
    property var reply
    property string explanation
    property var answer: undefined

    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 460, 460)
    onClosed: reply.give(answer)

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 12
        AppText {
            objectName: "extendExplanation"
            Layout.fillWidth: true
            text: dialog.explanation
            textStyle: Theme.bodyMedium
            wrapMode: Text.Wrap
        }
        TextField {
            id: amount
            objectName: "extendAmount"
            Layout.fillWidth: true
            label: "المدة"
            text: "1"
            inputMethodHints: Qt.ImhDigitsOnly
        }
        SegmentedButton {
            id: unit
            objectName: "extendUnit"
            Layout.fillWidth: true
            segments: [{ label: "دقيقة", value: 0 }, { label: "ساعة", value: 1 }, { label: "يوم", value: 2 }]
            value: 2
            onSelected: function(v) { unit.value = v }
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button { text: "إلغاء"; flat: true; onClicked: dialog.close() }
        Button {
            objectName: "extendConfirm"
            text: "تمديد"
            onClicked: { dialog.answer = { amount: amount.text, unit: unit.value }; dialog.close() }
        }
    }
}
