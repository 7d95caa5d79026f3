import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The time of an old usage batch that has none: an amount and its unit (minutes, hours, days).
// `answered` gets whether "حفظ ورفع" was chosen, the amount as typed and the unit's index.
Dialog {
    id: dialog
    objectName: "setTimeDialog"
    property int unit: 1
    property bool yes: false
    signal answered(bool yes, string amount, int unit)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    onClosed: { answered(yes, amount.text, unit); destroy() }

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 12
        RowLayout {
            spacing: 10
            IconBox { iconName: "timer" }
            AppText { text: "حدّد زمن الدفعة أولاً"; textStyle: Theme.titleMedium }
        }
        AppText {
            Layout.fillWidth: true
            text: "هذه الدفعة وُلّدت قبل قاعدة «كل كرت له زمن» وبلا حدّ وقت. لا تُرفع إلى الراوتر حتى يُحدَّد زمن استخدامها الفعلي (limit-uptime) — يُطبَّق على كل كروتها."
            textStyle: Theme.bodyMedium
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            TextField {
                id: amount
                objectName: "timeAmount"
                Layout.fillWidth: true
                label: "المدة"
                text: "1"
                inputMethodHints: Qt.ImhDigitsOnly
            }
            Repeater {
                model: ["دقيقة", "ساعة", "يوم"]
                AppChip {
                    required property string modelData
                    required property int index
                    objectName: "timeUnit" + index
                    label: modelData
                    selected: dialog.unit === index
                    tapAction: function() { dialog.unit = index }
                }
            }
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button { text: "إلغاء"; flat: true; onClicked: dialog.close() }
        Button {
            objectName: "timeSave"
            text: "حفظ ورفع"
            onClicked: { dialog.yes = true; dialog.close() }
        }
    }
}
