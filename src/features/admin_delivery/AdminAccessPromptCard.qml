import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.AdminDelivery

// The dashboard's invitation to let the administration manage the user's router: one consent
// grants access with management. Takes no space for staff, guests, a router already managed,
// or while nothing can be granted (no published key and no grant).
Item {
    id: card
    objectName: "adminAccessPromptCard"
    readonly property alias controller: prompt
    readonly property color brand: "#1565C0"

    AdminAccessPromptController { id: prompt }
    Component { id: consentDialog; AccessConsentDialog { } }

    implicitHeight: prompt.shown ? box.implicitHeight + 12 : 0
    visible: prompt.shown

    function allow() {
        if (prompt.blockGuest()) return
        const dialog = consentDialog.createObject(card, {
            title: "السماح لإدارة التطبيق بإدارة راوتري",
            text: "بموافقتك تستطيع إدارة التطبيق الوصول إلى راوترك والتحكم به نيابةً عنك:\n• توليد الكروت ورفعها إلى راوترك مباشرة.\n• حذف أو تعطيل كروت، وفصل جلسات المتصلين.\n• تنشيط الراوتر وبرمجته.\n\nتُرسَل بيانات اتصال راوترك مشفّرةً لا يفكّها إلا جهاز الإدارة. الإذن دائم حتى تلغيه، ويصلك إشعار بكل إجراء، وتستطيع إلغاءه من «حسابي»." })
        dialog.answered.connect(function(yes) { if (yes) prompt.allow() })
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    Rectangle {
        id: box
        width: card.width
        implicitHeight: column.implicitHeight + 28
        radius: 18
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#0D47A1" }
            GradientStop { position: 1; color: card.brand }
        }
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 14
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Rectangle {
                    implicitWidth: 44
                    implicitHeight: 44
                    radius: 14
                    color: Qt.rgba(1, 1, 1, 0.16)
                    Icon { anchors.centerIn: parent; name: "admin_panel_settings"; size: 26; color: "white" }
                }
                AppText {
                    objectName: "promptTitle"
                    Layout.fillWidth: true
                    text: "دع إدارة التطبيق تدير راوترك"
                    textStyle: Theme.textStyle(15.5, 1.3, 700, "white")
                    wrapMode: Text.Wrap
                }
            }
            AppText {
                Layout.fillWidth: true
                text: "توافق مرة واحدة فتولّد لك الإدارة الكروت وترفعها لراوترك وتديره نيابةً عنك، دون طلب موافقة في كل مرة. بياناتك مشفّرة، ويصلك إشعار بكل إجراء، وتلغي الإذن متى شئت."
                textStyle: Theme.textStyle(13, 1.5, 400, Qt.rgba(1, 1, 1, 0.92))
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Button {
                    objectName: "allowNow"
                    Layout.fillWidth: true
                    iconName: prompt.busy ? "" : "check"
                    text: "السماح الآن"
                    accent: "white"
                    enabled: !prompt.busy
                    onClicked: card.allow()
                    BusyIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        implicitWidth: 20
                        implicitHeight: 20
                        visible: prompt.busy
                        running: visible
                    }
                }
                Button {
                    objectName: "accessDetails"
                    kind: "outlined"
                    accent: "white"
                    text: "التفاصيل"
                    enabled: !prompt.busy
                    onClicked: AppNavigator.push("qrc:/Tavix/Account/AccountScreen.qml")
                }
            }
        }
    }
}
