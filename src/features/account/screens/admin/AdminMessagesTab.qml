import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account.Admin

// The messages tab: the permanent announcement, a message to an audience of accounts, and the
// history of broadcasts.
Item {
    id: tab
    objectName: "adminMessagesTab"
    readonly property alias controller: messages

    AdminMessagesController { id: messages }
    AdminDialogs { controller: messages }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 16 + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            FadeSlideIn {
                visible: messages.configLoaded
                Layout.fillWidth: true
                implicitHeight: announcementCard.implicitHeight
                index: 0
                SectionCard {
                    id: announcementCard
                    objectName: "announcementCard"
                    width: parent.width
                    title: "إعلان دائم"
                    iconName: "notifications_active"
                    ColumnLayout {
                        width: parent.width
                        spacing: 10
                        AppText {
                            Layout.fillWidth: true
                            text: "يظهر في أعلى شاشة الحساب لكل المستخدمين حتى تمسحه. مناسب للعروض وأوقات الصيانة."
                            textStyle: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                        AdminTextArea {
                            objectName: "announcementField"
                            Layout.fillWidth: true
                            label: "نص الإعلان (اتركه فارغاً لإخفائه)"
                            lines: 3
                            text: messages.announcement
                            onEdited: function(text) { messages.announcement = text }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Button {
                                objectName: "publishAnnouncement"
                                Layout.fillWidth: true
                                iconName: "publish"
                                text: "نشر"
                                enabled: !messages.announcementBusy
                                onClicked: messages.publish()
                            }
                            Button {
                                objectName: "hideAnnouncement"
                                kind: "outlined"
                                text: "إخفاء"
                                enabled: !messages.announcementBusy
                                onClicked: messages.hide()
                            }
                        }
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                implicitHeight: composeCard.implicitHeight
                index: 1
                SectionCard {
                    id: composeCard
                    objectName: "composeCard"
                    width: parent.width
                    title: "رسالة لكل المستخدمين"
                    iconName: "campaign"
                    ColumnLayout {
                        width: parent.width
                        spacing: 10
                        AppText {
                            Layout.fillWidth: true
                            text: "تصل إلى صندوق الرسائل داخل التطبيق ويظهر تنبيه بعددها غير المقروء في لوحة التحكم."
                            textStyle: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                        TextField {
                            objectName: "broadcastTitle"
                            Layout.fillWidth: true
                            label: "العنوان"
                            placeholderText: "مثال: عرض رمضان — خصم 20%"
                            text: messages.title
                            onTextEdited: messages.title = text
                        }
                        AdminTextArea {
                            objectName: "broadcastBody"
                            Layout.fillWidth: true
                            label: "نص الرسالة"
                            lines: 5
                            text: messages.body
                            onEdited: function(text) { messages.body = text }
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: "الجمهور (نفس فلاتر شاشة المستخدمين)"
                            textStyle: Theme.textStyle(12.5, 1.3, 700)
                            color: Theme.onSurfaceVariant
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            Repeater {
                                model: messages.audiences
                                AppChip {
                                    required property var modelData
                                    objectName: "audience_" + modelData.key
                                    label: modelData.label
                                    selected: modelData.key === messages.audience
                                    enabled: !messages.sending
                                    tapAction: messages.sending ? null : function() { messages.audience = modelData.key }
                                }
                            }
                        }
                        TextField {
                            objectName: "modelFilter"
                            Layout.fillWidth: true
                            label: "تصفية بطراز الراوتر (اختياري)"
                            placeholderText: "مثال: hAP أو RB — اتركه فارغاً لكل الطرازات"
                            prefixIconName: "router"
                            enabled: !messages.sending
                            text: messages.modelFilter
                            onTextEdited: messages.modelFilter = text
                        }
                        AdminGradientButton {
                            objectName: "sendBroadcast"
                            Layout.fillWidth: true
                            iconName: "send"
                            label: "إرسال"
                            busy: messages.sending
                            action: function() { scroller.forceActiveFocus(); messages.send() }
                        }
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                implicitHeight: historyCard.implicitHeight
                index: 2
                SectionCard {
                    id: historyCard
                    objectName: "historyCard"
                    width: parent.width
                    title: "سجل الرسائل العامة"
                    iconName: "history"
                    ColumnLayout {
                        width: parent.width
                        spacing: 8
                        BusyIndicator {
                            visible: messages.historyStatus === "loading"
                            running: visible
                            Layout.alignment: Qt.AlignHCenter
                        }
                        AppText {
                            visible: messages.historyStatus === "failed"
                            Layout.fillWidth: true
                            text: messages.historyError
                            color: Theme.error
                        }
                        EmptyState {
                            objectName: "historyEmpty"
                            visible: messages.historyStatus === "empty"
                            Layout.fillWidth: true
                            implicitHeight: visible ? 120 : 0
                            iconName: "drafts"
                            title: "لم تُرسل رسائل عامة بعد"
                        }
                        Repeater {
                            model: messages.historyStatus === "list" ? messages.history : []
                            ColumnLayout {
                                required property var modelData
                                required property int index
                                objectName: "historyRow"
                                Layout.fillWidth: true
                                spacing: 8
                                Divider { Layout.fillWidth: true; visible: index > 0 }
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 10
                                    Icon { Layout.alignment: Qt.AlignTop; name: "campaign"; size: 20; color: Theme.primary }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        AppText {
                                            Layout.fillWidth: true
                                            text: modelData.title
                                            textStyle: Theme.textStyle(13.5, 1.35, 700)
                                        }
                                        AppText {
                                            Layout.fillWidth: true
                                            text: modelData.text
                                            textStyle: Theme.bodySmall
                                            color: Theme.onSurfaceVariant
                                            maximumLineCount: 3
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
