import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.AdminDelivery

// "خدمات الإدارة" on the account screen: the client's grant of router access (cards, then
// management), the router data held by the administration, and the client's card requests.
SectionCard {
    id: tile
    objectName: "adminAccessTile"
    readonly property alias controller: access
    readonly property bool blocked: access.busy || access.loading

    title: "خدمات الإدارة"
    iconName: "cloud_sync"

    AdminAccessTileController { id: access }

    Component { id: consentDialog; AccessConsentDialog { } }
    Component { id: requestSheet; RequestCardsSheet { controller: access } }

    // Opens the consent dialog and runs `then` on consent.
    function consent(props, then) {
        const dialog = consentDialog.createObject(tile, props)
        dialog.answered.connect(function(yes) { if (yes) then() })
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }
    function toggle(on) {
        if (access.blockGuest()) return
        if (on) { access.toggle(true); return }
        consent({ title: "إلغاء إذن الإدارة", iconName: "link_off", danger: true,
                  text: "سيُحذف اتصال راوترك المحفوظ لدى الإدارة فوراً، ولن تستطيع إرسال كروت إلى راوترك ولا إدارته بعد الآن.",
                  noLabel: "تراجع", yesLabel: "إلغاء الإذن" },
                function() { access.toggle(false) })
    }
    function setManage(on) {
        if (access.blockGuest()) return
        if (!on) { access.setManage(false); return }
        consent({ title: "السماح بإدارة راوتري", iconName: "settings_remote",
                  text: "بهذا الإذن تستطيع الإدارة، متى طلبت منها، أن:\n• تحذف أو تعطّل كروتاً على راوترك\n• تفصل جلسة متصل\n• تنشّط الراوتر (مسح الكوكيز وذاكرة DNS والجلسات)\n• تبرمجه (السكربتات والعدّادات والبروفايلات الافتراضية)\n\nيصلك إشعار بكل إجراء تنفّذه، وتستطيع إلغاء الإذن في أي وقت من هنا.",
                  noLabel: "لا", yesLabel: "أوافق" },
                function() { access.setManage(true) })
    }
    function grantFull() {
        if (access.blockGuest()) return
        consent({ title: "السماح لإدارة التطبيق بإدارة راوتري", iconName: "admin_panel_settings",
                  text: "بموافقتك تستطيع إدارة التطبيق الوصول إلى راوترك والتحكم به نيابةً عنك:\n• توليد الكروت ورفعها إلى راوترك مباشرة.\n• حذف أو تعطيل كروت، وفصل جلسات المتصلين.\n• تنشيط الراوتر وبرمجته (السكربتات والعدّادات والبروفايلات).\n\nتُرسَل بيانات اتصال راوترك مشفّرةً لا يفكّها إلا جهاز الإدارة. الإذن دائم حتى تلغيه، ويصلك إشعار بكل إجراء، وتستطيع إلغاءه في أي وقت من هنا." },
                function() { access.grantFull() })
    }
    function requestCards() {
        if (access.blockGuest()) return
        const sheet = requestSheet.createObject(tile.Window.window ? tile.Window.window.contentItem : tile)
        sheet.finished.connect(function(result) {
            if (result) access.requestCards(result.count, result.profile, result.note)
        })
        sheet.closed.connect(sheet.destroy)
        sheet.open()
    }

    ColumnLayout {
        width: parent.width
        spacing: 10

        Button {
            objectName: "grantFullButton"
            visible: !access.manage
            Layout.fillWidth: true
            iconName: "admin_panel_settings"
            text: "السماح لإدارة التطبيق بإدارة راوتري"
            enabled: !tile.blocked && (access.keyReady || access.granted)
            onClicked: tile.grantFull()
        }
        AppText {
            visible: !access.manage
            Layout.fillWidth: true
            text: "تولّد لك الإدارة الكروت وترفعها لراوترك وتديره نيابةً عنك — بموافقة واحدة دائمة وبإشعار بكل إجراء."
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Divider { visible: !access.manage; Layout.fillWidth: true }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppText {
                    Layout.fillWidth: true
                    text: "السماح للإدارة بإرسال كروت لراوتري"
                    textStyle: Theme.textStyle(14, 1.35, 700)
                    wrapMode: Text.Wrap
                }
                AppText {
                    Layout.fillWidth: true
                    text: "عند التفعيل تُرسَل بيانات اتصال راوترك مشفّرةً إلى الإدارة، فتستطيع توليد كروت ورفعها إلى راوترك مباشرة. وتصلك الدفعة لتطبعها."
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }
            BusyIndicator {
                objectName: "grantSpinner"
                visible: tile.blocked
                running: visible
                implicitWidth: 28
                implicitHeight: 28
            }
            Switch {
                objectName: "grantSwitch"
                visible: !tile.blocked
                checked: access.granted
                enabled: access.keyReady || access.granted
                onToggled: { const on = checked; checked = Qt.binding(function() { return access.granted }); tile.toggle(on) }
            }
        }

        StatusPill {
            objectName: "keyNotReady"
            visible: !access.keyReady && !access.granted
            text: "الإدارة لم تُجهّز مفتاح التشفير بعد"
            iconName: "lock_clock"
            statusColor: Theme.warning()
        }

        ColumnLayout {
            objectName: "grantDetails"
            visible: access.granted
            Layout.fillWidth: true
            spacing: 10
            Divider { Layout.fillWidth: true }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppText {
                        Layout.fillWidth: true
                        text: "السماح بإدارة راوتري"
                        textStyle: Theme.textStyle(14, 1.35, 700)
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: "حذف وتعطيل كروت، فصل جلسات، وتنشيط الراوتر وبرمجته — عند طلبك، وبإشعار لك بكل إجراء."
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
                Switch {
                    objectName: "manageSwitch"
                    checked: access.manage
                    enabled: !access.busy
                    onToggled: { const on = checked; checked = Qt.binding(function() { return access.manage }); tile.setManage(on) }
                }
            }
            Divider { Layout.fillWidth: true }
            Repeater {
                model: [
                    { icon: "router", label: "الراوتر المسموح به", value: access.routerText },
                    { icon: "enhanced_encryption", label: "حالة البيانات", value: "مشفّرة — لا يفكّها إلا جهاز الإدارة" },
                    { icon: "history", label: "آخر استخدام", value: access.lastUseText },
                    { icon: "inbox", label: "آخر دفعة", value: access.lastBatchText }
                ]
                RowLayout {
                    required property var modelData
                    objectName: "grantLine"
                    visible: modelData.value !== ""
                    Layout.fillWidth: true
                    spacing: 6
                    Icon { name: modelData.icon; size: 16; color: Theme.outline; Layout.alignment: Qt.AlignTop }
                    AppText {
                        text: modelData.label + ": "
                        textStyle: Theme.textStyle(12.5, 1.4, 700)
                        Layout.alignment: Qt.AlignTop
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: modelData.value
                        textFormat: Text.PlainText
                        textStyle: Theme.bodySmall
                        wrapMode: Text.Wrap
                    }
                }
            }
            AppText {
                Layout.fillWidth: true
                text: "الإدارة تتصل براوترك من الإنترنت مباشرة: يلزم أن يكون له عنوان عام أو وصول عن بُعد مهيّأ. غيّرت إعدادات الراوتر أو كلمة مروره؟ حدّث البيانات المحفوظة لديها."
                textStyle: Theme.bodySmall
                color: Theme.outline
                wrapMode: Text.Wrap
            }
            Flow {
                Layout.fillWidth: true
                layoutDirection: Qt.RightToLeft
                spacing: 8
                Button {
                    objectName: "refreshRouterData"
                    kind: "text"
                    iconName: "refresh"
                    text: "تحديث بيانات راوتري"
                    enabled: !access.busy
                    onClicked: access.refreshRouterData()
                }
                Button {
                    objectName: "requestCardsButton"
                    iconName: "add_shopping_cart"
                    text: "اطلب كروتاً من الإدارة"
                    enabled: !access.busy
                    onClicked: tile.requestCards()
                }
            }
        }

        ColumnLayout {
            objectName: "myRequests"
            visible: access.requests.length > 0
            Layout.fillWidth: true
            spacing: 8
            Divider { Layout.fillWidth: true }
            AppText {
                text: "طلباتي"
                textStyle: Theme.textStyle(14, 1.35, 700)
            }
            Repeater {
                model: access.requests
                RequestRow {
                    required property var modelData
                    Layout.fillWidth: true
                    request: modelData
                    busy: access.busy
                    withdrawAction: function(id) { access.withdraw(id) }
                }
            }
        }
    }
}
