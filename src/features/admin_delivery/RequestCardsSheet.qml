import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The client's request for cards: how many, which profile and a note. Closes with
// { count, profile, note } through `finished`, or with nothing when dismissed. Made for one
// opening: the opener destroys it once closed.
Drawer {
    id: sheet
    objectName: "requestCardsSheet"
    required property var controller
    property string countError: ""
    property bool done: false
    signal finished(var result)

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: Math.min(body.implicitHeight + 48, parent ? parent.height : 800)
    Component.onCompleted: controller.loadProfileChips()
    onClosed: if (!done) { done = true; finished(undefined) }

    function submit() {
        const count = sheet.controller.parseCount(countField.text)
        if (count < 1) {
            sheet.countError = "العدد بين 1 و 1000"
            return
        }
        sheet.countError = ""
        sheet.done = true
        sheet.finished({ count: count, note: noteField.text.trim(), profile: profileField.text.trim() })
        sheet.close()
    }

    contentItem: Flickable {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        contentHeight: body.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: body
            x: 20
            y: 8
            width: parent.width - 40
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 40
                implicitHeight: 4
                radius: 2
                color: Theme.outlineVariant
            }
            AppText {
                Layout.fillWidth: true
                text: "اطلب كروتاً من الإدارة"
                textStyle: Theme.textStyle(17, 1.3, 700)
            }
            AppText {
                Layout.fillWidth: true
                text: "تولّدها الإدارة على راوترك وتصلك الدفعة لتطبعها."
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            TextField {
                id: countField
                objectName: "requestCount"
                Layout.fillWidth: true
                label: "عدد الكروت"
                prefixIconName: "confirmation_number"
                text: "100"
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9 ]*/ }
                errorText: sheet.countError
            }
            TextField {
                id: profileField
                objectName: "requestProfile"
                Layout.fillWidth: true
                label: "الباقة / البروفايل"
                prefixIconName: "speed"
                placeholderText: "مثال: 2M أو «ساعة 1 جيقا»"
                maximumLength: 100
            }
            Flow {
                objectName: "profileChips"
                Layout.fillWidth: true
                visible: sheet.controller.profileChips.length > 0
                spacing: 8
                Repeater {
                    model: sheet.controller.profileChips
                    PressableScale {
                        required property string modelData
                        implicitWidth: chip.implicitWidth
                        implicitHeight: chip.implicitHeight
                        tapAction: function() { profileField.text = modelData }
                        AppChip {
                            id: chip
                            label: modelData
                            selected: profileField.text === modelData
                        }
                    }
                }
            }
            TextArea {
                id: noteField
                objectName: "requestNote"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.ceil(font.pixelSize * 1.45) * 2 + 36
                label: "ملاحظة للإدارة (اختياري)"
                placeholderText: "الزمن، السعة، السعر…"
                wrapMode: TextEdit.Wrap
                onTextChanged: if (length > 500) remove(500, length)
            }
            Button {
                objectName: "sendRequest"
                Layout.fillWidth: true
                iconName: "send"
                text: "إرسال الطلب"
                onClicked: sheet.submit()
            }
        }
    }
}
