import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The price of each VuvaZuv profile before an import; replies {profile: typed text} only for
// "متابعة".
Dialog {
    id: dialog
    objectName: "pricesDialog"
    property var reply
    property var profiles: []
    property var answer: undefined

    anchors.centerIn: parent
    modal: true
    title: "سعر الكروت (اختياري)"
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    onClosed: reply.give(answer)

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 10
        AppText {
            Layout.fillWidth: true
            text: "تعليق هذه الكروت = مدتها بالدقائق (نظام VuvaZuv) وليس السعر. أدخل سعر كل بروفايل أو اتركه فارغاً."
            textStyle: Theme.bodyMedium
            wrapMode: Text.Wrap
        }
        Repeater {
            id: fields
            model: dialog.profiles
            TextField {
                required property var modelData
                Layout.fillWidth: true
                objectName: "price_" + modelData
                placeholderText: "فارغ = بلا سعر"
                label: "سعر كروت " + modelData
                inputMethodHints: Qt.ImhFormattedNumbersOnly
            }
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button { text: "إلغاء"; flat: true; onClicked: dialog.close() }
        Button {
            objectName: "pricesContinue"
            text: "متابعة"
            onClicked: {
                const typed = {}
                for (let i = 0; i < fields.count; ++i)
                    typed[dialog.profiles[i]] = fields.itemAt(i).text
                dialog.answer = typed
                dialog.close()
            }
        }
    }
}
