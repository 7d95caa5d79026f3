import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account.Admin

// The cloud settings: the general card (home screen layout for everyone, the oldest build
// allowed, the sign-in switches), the contact details and the social links.
Item {
    id: tab
    objectName: "adminSettingsTab"
    readonly property alias controller: settings

    AdminSettingsController { id: settings }
    AdminDialogs { controller: settings }

    BusyIndicator {
        objectName: "settingsLoading"
        anchors.centerIn: parent
        visible: settings.status === "loading"
        running: visible
    }
    EmptyState {
        objectName: "settingsFailed"
        anchors.fill: parent
        visible: settings.status === "failed"
        iconName: "cloud_off"
        title: "تعذر التحميل"
        subtitle: settings.errorText
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: settings.status === "ready"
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
                Layout.fillWidth: true
                implicitHeight: general.implicitHeight
                index: 0
                SectionCard {
                    id: general
                    objectName: "generalSettingsCard"
                    width: parent.width
                    title: "الإعدادات العامة"
                    iconName: "settings"
                    ColumnLayout {
                        width: parent.width
                        spacing: 10
                        ItemDelegate {
                            objectName: "globalLayoutRow"
                            visible: settings.layoutEditor
                            Layout.fillWidth: true
                            onClicked: settings.openGlobalLayout()
                            contentItem: RowLayout {
                                spacing: 10
                                Icon { name: "dashboard_customize"; size: 20; color: Theme.primary }
                                AppText {
                                    Layout.fillWidth: true
                                    text: "ترتيب الشاشة الرئيسية (للجميع)"
                                    textStyle: Theme.textStyle(13.5, 1.35, 600)
                                }
                                Icon { name: "chevron_left"; size: 20; color: Theme.onSurfaceVariant }
                            }
                        }
                        TextField {
                            objectName: "minVersionField"
                            Layout.fillWidth: true
                            label: "أدنى إصدار مسموح"
                            leftToRight: true
                            inputMethodHints: Qt.ImhDigitsOnly
                            text: settings.minVersion
                            onTextEdited: settings.minVersion = text
                        }
                        Button {
                            objectName: "forceUpdate"
                            visible: settings.forceUpdateShown
                            kind: "text"
                            iconName: "system_update"
                            text: settings.forceUpdateLabel
                            enabled: settings.forceUpdateEnabled
                            onClicked: settings.forceUpdate()
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: "الإعلان والرسائل تُحرَّر من تبويب «الرسائل»."
                            textStyle: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                        AppText {
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            text: "طرق الدخول"
                            textStyle: Theme.titleSmall
                        }
                        SwitchRow {
                            objectName: "googleLogin"
                            Layout.fillWidth: true
                            title: "الدخول بحساب Google"
                            checked: settings.googleLogin
                            onToggledTo: function(on) { settings.googleLogin = on }
                        }
                        SwitchRow {
                            objectName: "facebookLogin"
                            Layout.fillWidth: true
                            title: "الدخول بحساب Facebook"
                            subtitle: "زر Facebook مخفي في هذه النسخة، ويظهر فقط في نسخة بُنيت مع تفعيل الدخول بـ Facebook وضبط معرّف تطبيقه."
                            checked: settings.facebookLogin
                            onToggledTo: function(on) { settings.facebookLogin = on }
                        }
                        SwitchRow {
                            objectName: "guestLogin"
                            Layout.fillWidth: true
                            title: "الدخول كضيف (استعراض فقط)"
                            checked: settings.guestLogin
                            onToggledTo: function(on) { settings.guestLogin = on }
                        }
                        AdminGradientButton {
                            objectName: "saveConfig"
                            Layout.fillWidth: true
                            iconName: "save"
                            label: "حفظ الإعدادات"
                            busy: settings.configBusy
                            action: function() { scroller.forceActiveFocus(); settings.saveConfig() }
                        }
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                implicitHeight: contact.implicitHeight
                index: 1
                SectionCard {
                    id: contact
                    objectName: "contactCard"
                    width: parent.width
                    title: "بيانات التواصل"
                    iconName: "support_agent"
                    ColumnLayout {
                        width: parent.width
                        spacing: 10
                        TextField {
                            objectName: "ownerNameField"
                            Layout.fillWidth: true
                            label: "اسم مالك التطبيق / الشركة (يظهر للمستخدمين)"
                            text: settings.ownerName
                            onTextEdited: settings.ownerName = text
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            TextField {
                                objectName: "supportPhoneField"
                                Layout.fillWidth: true
                                label: "هاتف الدعم"
                                leftToRight: true
                                inputMethodHints: Qt.ImhDialableCharactersOnly
                                text: settings.supportPhone
                                onTextEdited: settings.supportPhone = text
                            }
                            TextField {
                                objectName: "supportWhatsappField"
                                Layout.fillWidth: true
                                label: "واتساب (بالصيغة الدولية)"
                                placeholderText: "2499xxxxxxx"
                                leftToRight: true
                                inputMethodHints: Qt.ImhDialableCharactersOnly
                                text: settings.supportWhatsapp
                                onTextEdited: settings.supportWhatsapp = text
                            }
                        }
                        AdminGradientButton {
                            objectName: "saveContact"
                            Layout.fillWidth: true
                            iconName: "save"
                            label: "حفظ"
                            busy: settings.busy
                            action: function() { settings.saveContact() }
                        }
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                implicitHeight: social.implicitHeight
                index: 2
                SectionCard {
                    id: social
                    objectName: "socialCard"
                    width: parent.width
                    title: "روابط التواصل الاجتماعي"
                    iconName: "share"
                    ColumnLayout {
                        width: parent.width
                        spacing: 10
                        AppText {
                            Layout.fillWidth: true
                            text: "اكتب اسم الحساب أو الرابط الكامل. تظهر هذه الروابط للمستخدمين داخل التطبيق وفي صفحة التحميل — واتركها فارغة لإخفائها."
                            textStyle: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                        Repeater {
                            model: settings.socialRows
                            TextField {
                                required property var modelData
                                required property int index
                                objectName: "social_" + index
                                Layout.fillWidth: true
                                label: modelData.label
                                placeholderText: modelData.hint
                                leftToRight: true
                                text: settings.socialValues[index] || ""
                                onTextEdited: settings.setSocialValue(index, text)
                            }
                        }
                        AdminGradientButton {
                            objectName: "saveSocial"
                            Layout.fillWidth: true
                            iconName: "save"
                            label: "حفظ الروابط"
                            busy: settings.busy
                            action: function() { settings.saveSocialLinks() }
                        }
                    }
                }
            }
        }
    }
}
