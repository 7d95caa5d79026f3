import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Routers
import Tavix.Settings
import Tavix.Account
import Tavix.RouterHealth

// The settings page: the active router's connection with its test and discovery, network
// identity, card defaults, operator, theme, alerts and security.
Page {
    id: screen
    objectName: "settingsScreen"
    signal closeRequested()
    readonly property bool wide: width >= 820

    function close() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
        else closeRequested()
    }
    function openDiscovery() {
        const sheet = discoveryComponent.createObject(screen)
        sheet.open()
        return sheet
    }
    function openAccountRouters() {
        const sheet = accountRoutersComponent.createObject(screen)
        sheet.open()
        return sheet
    }
    function push(url) { AppNavigator.push(url) }

    SettingsController {
        id: settings
        onCloseRequested: screen.close()
        onLeaveRequested: leaveDialog.open()
        onConsentRequested: consentDialog.open()
    }
    readonly property alias controller: settings

    Keys.onEscapePressed: settings.requestClose()
    Keys.onBackPressed: settings.requestClose()

    header: GradientHeader {
        compact: true
        title: "الإعدادات"
        iconName: "settings"
        actions: [
            HeaderIconButton {
                objectName: "accountRoutersButton"
                visible: settings.showAccountImport
                iconName: "cloud_download"
                tooltip: "راوترات حسابك"
                pressAction: function() { screen.openAccountRouters() }
            },
            HeaderIconButton {
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { settings.requestClose() }
            }
        ]
    }
    background: Rectangle { color: Theme.surface }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !settings.loaded
        running: visible
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.bottomMargin: dirtyBar.visible ? dirtyBar.height : 0
        visible: settings.loaded
        contentHeight: body.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }

        ColumnLayout {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14

            NoticeBox {
                objectName: "loadError"
                visible: settings.loadError !== ""
                Layout.fillWidth: true
                text: settings.loadError
                tint: Theme.danger()
                iconName: "error_outline"
            }

            NoticeBox {
                objectName: "keyringNotice"
                visible: settings.keyringNotice !== ""
                Layout.fillWidth: true
                text: settings.keyringNotice
                tint: Theme.warning()
                iconName: "lock"
            }

            ItemDelegate {
                objectName: "routersTile"
                visible: settings.routerTileText !== ""
                Layout.fillWidth: true
                text: settings.routerTileText
                background: Rectangle { radius: 14; color: Theme.cardFill; border.color: Theme.cardBorder }
                contentItem: RowLayout {
                    spacing: 12
                    Icon { name: "router"; size: 22; color: Theme.primary }
                    AppText {
                        Layout.fillWidth: true
                        text: settings.routerTileText
                        textStyle: Theme.textStyle(13.5, 1.35, 600)
                        maximumLineCount: 1
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                    }
                    Icon { name: "chevron_left"; size: 22; color: Theme.onSurfaceVariant }
                }
                onClicked: screen.push("qrc:/Tavix/Routers/RoutersScreen.qml")
            }

            SectionCard {
                objectName: "routerSection"
                Layout.fillWidth: true
                title: "الراوتر"
                iconName: "router"
                trailing: StatusPill {
                    visible: settings.tls
                    text: "مشفّر"
                    iconName: "lock"
                    statusColor: Theme.success()
                }
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    NoticeBox {
                        objectName: "guestPill"
                        visible: settings.guest
                        Layout.fillWidth: true
                        text: "وضع الاستعراض: التطبيق يستخدم راوتراً تجريبياً — الحقول للعرض فقط. أنشئ حساباً لربط راوترك"
                        tint: Theme.warning()
                        iconName: "visibility"
                    }
                    Button {
                        objectName: "discoveryButton"
                        visible: settings.showDiscoveryButton
                        Layout.fillWidth: true
                        kind: "tonal"
                        iconName: "travel_explore"
                        text: "ابحث عن راوترك على الشبكة"
                        onClicked: screen.openDiscovery()
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: "اتصال المايكروتيك (RouterOS 6 أو 7)"
                        textStyle: Theme.labelLarge
                        color: Theme.onSurfaceVariant
                    }
                    GridLayout {
                        id: connectionGrid
                        Layout.fillWidth: true
                        columns: screen.wide ? 4 : 2
                        columnSpacing: 10
                        rowSpacing: 10
                        readonly property real unit: (width - 3 * columnSpacing) / 15

                        TextField {
                            id: hostField
                            objectName: "hostField"
                            Layout.columnSpan: screen.wide ? 1 : 2
                            Layout.fillWidth: true
                            Layout.preferredWidth: screen.wide ? connectionGrid.unit * 4 : -1
                            Layout.alignment: Qt.AlignTop
                            label: "عنوان الراوتر (IP أو IP:port)"
                            placeholderText: "192.168.88.1"
                            text: settings.host
                            onTextEdited: settings.host = text
                            errorText: settings.hostError
                            readOnly: settings.guest
                            // Mirrored with the layout: the address is written from the left.
                            horizontalAlignment: TextInput.AlignRight
                            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                            suffixIconName: settings.guest ? "" : "search"
                            MouseArea {
                                objectName: "hostSearch"
                                visible: !settings.guest
                                width: 44
                                height: hostField.boxHeight
                                x: hostField.mirrored ? 0 : hostField.width - width
                                cursorShape: Qt.PointingHandCursor
                                hoverEnabled: true
                                ToolTip.text: "ابحث عن الراوتر"
                                ToolTip.visible: containsMouse
                                onClicked: screen.openDiscovery()
                            }
                        }
                        TextField {
                            objectName: "userField"
                            Layout.fillWidth: true
                            Layout.preferredWidth: screen.wide ? connectionGrid.unit * 2 : -1
                            Layout.alignment: Qt.AlignTop
                            label: "المستخدم"
                            text: settings.user
                            onTextEdited: settings.user = text
                            readOnly: settings.guest
                        }
                        TextField {
                            objectName: "passwordField"
                            Layout.fillWidth: true
                            Layout.preferredWidth: screen.wide ? connectionGrid.unit * 2 : -1
                            Layout.alignment: Qt.AlignTop
                            label: "كلمة المرور"
                            text: settings.password
                            onTextEdited: settings.password = text
                            readOnly: settings.guest
                            echoMode: settings.passwordVisible ? TextInput.Normal : TextInput.Password
                            suffixIconName: settings.passwordVisible ? "visibility_off" : "visibility"
                            MouseArea {
                                id: eye
                                width: 44
                                height: parent.boxHeight
                                x: parent.mirrored ? 0 : parent.width - width
                                cursorShape: Qt.PointingHandCursor
                                onClicked: settings.passwordVisible = !settings.passwordVisible
                            }
                        }
                        Item {
                            Layout.columnSpan: screen.wide ? 1 : 2
                            Layout.fillWidth: true
                            Layout.preferredWidth: screen.wide ? connectionGrid.unit * 7 : -1
                            Layout.alignment: Qt.AlignTop
                            implicitHeight: settings.restMode ? restWarning.implicitHeight : portColumn.implicitHeight
                            NoticeBox {
                                id: restWarning
                                objectName: "restWarning"
                                visible: settings.restMode
                                width: parent.width
                                text: "راوترك مضبوط على REST — فعّل خدمة api (8728) لأداء أسرع وأثبت: IP ← Services ← api (قوائم المستخدمين والسكربتات تنتهي مهلتها كثيراً على REST)"
                                tint: Theme.warning()
                                iconName: "warning_amber"
                            }
                            ColumnLayout {
                                id: portColumn
                                visible: !settings.restMode
                                width: parent.width
                                spacing: 2
                                TextField {
                                    objectName: "apiPortField"
                                    Layout.fillWidth: true
                                    label: "منفذ API"
                                    placeholderText: settings.apiPortHint
                                    text: settings.apiPort
                                    onTextEdited: settings.apiPort = text
                                    readOnly: settings.guest
                                    horizontalAlignment: TextInput.AlignRight
                                    inputMethodHints: Qt.ImhDigitsOnly
                                    errorText: settings.apiPortError
                                    helperText: settings.apiPortError === "" ? settings.apiPortNote : ""
                                }
                            }
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 12
                        Button {
                            objectName: "connectButton"
                            enabled: settings.canConnect
                            iconName: settings.connecting ? "" : "settings_input_antenna"
                            text: settings.connectText
                            onClicked: settings.connectRouter()
                            BusyIndicator {
                                anchors.verticalCenter: parent.verticalCenter
                                x: 14
                                width: 18
                                height: 18
                                padding: 0
                                visible: settings.connecting
                                running: visible
                            }
                        }
                        AppText {
                            visible: !settings.showAutoSaved
                            width: Math.min(implicitWidth, body.width - 40)
                            height: 44
                            verticalAlignment: Text.AlignVCenter
                            text: "اكتب الاسم وكلمة المرور فقط — التطبيق يجد عنوان الراوتر تلقائياً ويحفظ عند النجاح"
                            textStyle: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                            wrapMode: Text.WordWrap
                        }
                        StatusPill {
                            objectName: "autoSavedPill"
                            visible: settings.showAutoSaved
                            text: "حُفظت الإعدادات تلقائياً"
                            statusColor: Theme.success()
                            iconName: "check_circle"
                        }
                    }
                    Rectangle {
                        id: statusBox
                        objectName: "statusBox"
                        visible: settings.statusText !== ""
                        Layout.fillWidth: true
                        implicitHeight: statusRow.implicitHeight + 20
                        radius: 12
                        readonly property color tint: settings.statusSuccess ? Theme.success() : Theme.danger()
                        color: Theme.tonalSurface(tint)
                        border.color: Theme.tonalBorder(tint)
                        scale: visible ? 1 : 0.95
                        opacity: visible ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: Theme.reduceMotion ? 0 : 260 } }
                        Behavior on scale { NumberAnimation { duration: Theme.reduceMotion ? 0 : 260 } }
                        RowLayout {
                            id: statusRow
                            x: 10
                            y: 10
                            width: parent.width - 20
                            spacing: 10
                            StatusPill {
                                Layout.alignment: Qt.AlignTop
                                text: settings.statusSuccess ? "ناجح" : "فشل"
                                iconName: settings.statusSuccess ? "check" : "error_outline"
                                statusColor: statusBox.tint
                            }
                            AppText {
                                objectName: "statusText"
                                Layout.fillWidth: true
                                text: settings.statusText
                                textStyle: Theme.bodyMedium
                                wrapMode: Text.WordWrap
                            }
                        }
                    }
                }
            }

            RouterHealthCard {
                objectName: "routerHealthCard"
                visible: settings.showHealthCard
                Layout.fillWidth: true
            }

            SectionCard {
                objectName: "profilesAndScripts"
                Layout.fillWidth: true
                title: "البروفايلات والسكربتات"
                iconName: "terminal"
                Column {
                    width: parent.width
                    ItemDelegate {
                        objectName: "profilesEntry"
                        width: parent.width
                        text: "البروفايلات"
                        iconName: "tune"
                        trailingIconName: "chevron_left"
                        onClicked: screen.push("qrc:/Tavix/Profiles/ProfilesScreen.qml")
                    }
                    ItemDelegate {
                        objectName: "routerScriptsEntry"
                        width: parent.width
                        text: "العدّاد وسكربتات الراوتر"
                        iconName: "terminal"
                        trailingIconName: "chevron_left"
                        onClicked: screen.push("qrc:/Tavix/RouterScripts/Screen/RouterScriptsScreen.qml")
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "هوية الشبكة"
                iconName: "badge"
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    TextField {
                        objectName: "networkNameField"
                        Layout.fillWidth: true
                        label: "اسم الشبكة (يظهر على الكروت)"
                        text: settings.networkName
                        onTextEdited: settings.networkName = text
                    }
                    TextField {
                        Layout.fillWidth: true
                        label: "رقم دعم الشبكة"
                        text: settings.phone
                        onTextEdited: settings.phone = text
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        TextField {
                            Layout.fillWidth: true
                            label: "العملة"
                            text: settings.currency
                            onTextEdited: settings.currency = text
                        }
                        TextField {
                            Layout.fillWidth: true
                            label: "بادئة معرّف الكارت"
                            placeholderText: "MO"
                            text: settings.cardPrefix
                            onTextEdited: settings.cardPrefix = text
                        }
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "الكروت"
                iconName: "style"
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    AppText {
                        Layout.fillWidth: true
                        text: "طريقة احتساب الزمن الافتراضية"
                        textStyle: Theme.titleSmall
                    }
                    SegmentedButton {
                        objectName: "timeMode"
                        Layout.fillWidth: true
                        segments: [{ label: "استخدام فعلي", value: 0 }, { label: "متواصل من أول دخول", value: 1 },
                                   { label: "حسب البروفايل", value: 2 }]
                        value: settings.timeModeIndex
                        onSelected: function(v) { settings.timeModeIndex = v }
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: settings.timeModeHint
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                    AppText {
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        text: "الكروت المنتهية على الراوتر"
                        textStyle: Theme.titleSmall
                    }
                    TextField {
                        Layout.fillWidth: true
                        label: "حذف الكروت المنتهية من الراوتر بعد"
                        text: settings.deleteDays
                        onTextEdited: settings.deleteDays = text
                        inputMethodHints: Qt.ImhDigitsOnly
                        helperText: "يوماً"
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: "الكارت المنتهي يُعطَّل أولاً، ثم يُحذف مستخدمه من الراوتر بعد هذه المدة أثناء المزامنة — يبقى سجله في المخزن والتقارير مع علامة \"حُذف من الراوتر\". لا يُحذف أي مستخدم ليس من كروت التطبيق."
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "طريقة عدّ الزمن على الراوتر"
                iconName: "timer"
                AppText {
                    width: parent.width
                    text: "نظام VuvaZuv: التعليق = دقائق الكارت، والعدّاد على الراوتر ينقصه دقيقة كل دقيقة بعد أول دخول ثم يفصل الكارت. وكل كرت يحمل مدته في limit-uptime كحارس ثانٍ. زر «برمجة الراوتر» يكمل ما ينقص من السكربتات."
                    textStyle: Theme.bodyMedium
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "المشغّل"
                iconName: "person"
                TextField {
                    width: parent.width
                    label: "اسم المشغّل (للسجل)"
                    text: settings.operatorName
                    onTextEdited: settings.operatorName = text
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "المظهر"
                iconName: "palette"
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    SegmentedButton {
                        objectName: "themeMode"
                        Layout.fillWidth: true
                        segments: [{ label: "فاتح", value: 0 }, { label: "داكن", value: 1 }, { label: "النظام", value: 2 }]
                        value: settings.themeIndex
                        onSelected: function(v) { settings.setThemeIndex(v) }
                    }
                    Button {
                        objectName: "onboardingTour"
                        kind: "outlined"
                        iconName: "school"
                        text: "عرض جولة التعريف"
                        onClicked: screen.push("qrc:/Tavix/Onboarding/OnboardingRoute.qml")
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "التنبيهات"
                iconName: "notifications"
                ColumnLayout {
                    width: parent.width
                    spacing: 6
                    TextField {
                        Layout.fillWidth: true
                        label: "تنبيه نفاد الكروت عند أقل من"
                        text: settings.lowStock
                        onTextEdited: settings.lowStock = text
                        inputMethodHints: Qt.ImhDigitsOnly
                        helperText: "كارت"
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: "لكل بروفايل على حدة (الكروت المولَّدة والمطبوعة غير المباعة). 0 = إيقاف التنبيه."
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                    ItemDelegate {
                        objectName: "alertsEntry"
                        Layout.fillWidth: true
                        text: "إشعارات الجهاز"
                        iconName: "notifications_active"
                        onClicked: screen.push("qrc:/Tavix/Notifications/AlertsSettingsScreen.qml")
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "الأمان"
                iconName: "shield"
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    EmergencyLockTile { Layout.fillWidth: true }
                    ItemDelegate {
                        objectName: "appLockEntry"
                        visible: settings.showAppLockEntry
                        Layout.fillWidth: true
                        text: "قفل التطبيق (رمز/بصمة)"
                        icon.name: "pin"
                        onClicked: screen.push("qrc:/Tavix/AppLock/AppLockSettingsScreen.qml")
                    }
                    ItemDelegate {
                        objectName: "posEntry"
                        visible: settings.showPosEntry
                        Layout.fillWidth: true
                        text: "وضع الكاشير (نقطة البيع)"
                        icon.name: "point_of_sale"
                        onClicked: screen.push("qrc:/Tavix/Pos/PosSetupScreen.qml")
                    }
                }
            }

            SectionCard {
                objectName: "applicationSection"
                Layout.fillWidth: true
                title: "التطبيق"
                iconName: "apps"
                ColumnLayout {
                    width: parent.width
                    spacing: 4
                    ShareAppTile { Layout.fillWidth: true }
                    RateAppTile { Layout.fillWidth: true }
                }
            }

            Button {
                objectName: "saveButton"
                Layout.fillWidth: true
                iconName: "save"
                text: "حفظ"
                enabled: !settings.saving
                onClicked: settings.save()
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 16
                Button {
                    flat: true
                    text: "حول التطبيق"
                    onClicked: screen.push("qrc:/Tavix/Legal/AboutAppScreen.qml")
                }
                Button {
                    flat: true
                    text: "سياسة الخصوصية"
                    onClicked: screen.push("qrc:/Tavix/Legal/PrivacyPolicyScreen.qml")
                }
            }
        }
    }

    Rectangle {
        id: dirtyBar
        objectName: "dirtyBar"
        visible: settings.dirty
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 64
        color: Theme.popupFill
        border.color: Theme.divider
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 10
            Icon { name: "edit"; size: 20; color: Theme.primary }
            AppText {
                Layout.fillWidth: true
                text: "لديك تغييرات غير محفوظة"
                textStyle: Theme.bodyMedium
            }
            Button {
                objectName: "dirtySave"
                text: "حفظ الإعدادات"
                iconName: settings.saving ? "" : "save"
                enabled: !settings.saving
                onClicked: settings.save()
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 14
                    width: 18
                    height: 18
                    padding: 0
                    visible: settings.saving
                    running: visible
                }
            }
        }
    }

    Component {
        id: discoveryComponent
        RouterDiscoverySheet {
            onPicked: function(address) { settings.useDiscoveredAddress(address) }
            onClosed: destroy()
        }
    }

    Component {
        id: accountRoutersComponent
        CloudRoutersSheet {
            onImported: function(copy) { settings.importCloudRouter(copy) }
            onClosed: destroy()
        }
    }

    Dialog {
        id: consentDialog
        objectName: "consentDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(parent ? parent.width - 48 : 480, 480)
        // Closed without an answer: nothing is stored and the save goes on.
        onClosed: settings.answerConsent(0)
        header: RowLayout {
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            spacing: 10
            Icon { Layout.leftMargin: 24; Layout.topMargin: 16; name: "cloud_upload"; size: 26; color: Theme.primary }
            AppText {
                Layout.fillWidth: true
                Layout.rightMargin: 24
                Layout.topMargin: 18
                text: "حفظ بيانات الاتصال في حسابك؟"
                textStyle: Theme.titleLarge
            }
        }
        contentItem: ColumnLayout {
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            AppText {
                Layout.fillWidth: true
                text: "لتجد راوتراتك جاهزة لو غيّرت جهازك، يمكن حفظ اسم الراوتر وعنوانه واسم مستخدمه ومنفذه في حسابك.\n\nكلمة المرور لا تُرفع أبداً وتبقى على هذا الجهاز. يمكنك تغيير اختيارك لاحقاً من «راوترات حسابك»."
                textStyle: Theme.bodyMedium
            }
        }
        footer: DialogButtonBox {
            LayoutMirroring.enabled: true
            Button {
                objectName: "consentNo"
                text: "لا، على هذا الجهاز فقط"
                flat: true
                onClicked: { settings.answerConsent(1); consentDialog.close() }
            }
            Button {
                objectName: "consentYes"
                text: "نعم، احفظها"
                onClicked: { settings.answerConsent(2); consentDialog.close() }
            }
        }
    }

    Dialog {
        id: leaveDialog
        objectName: "leaveDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(parent ? parent.width - 48 : 480, 480)
        onRejected: settings.answerLeave(0)
        header: RowLayout {
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            spacing: 10
            Icon { Layout.leftMargin: 24; Layout.topMargin: 16; name: "warning_amber"; size: 26; color: Theme.warning() }
            AppText {
                Layout.fillWidth: true
                Layout.rightMargin: 24
                Layout.topMargin: 18
                text: "تغييرات غير محفوظة"
                textStyle: Theme.titleLarge
            }
        }
        contentItem: ColumnLayout {
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            AppText {
                Layout.fillWidth: true
                text: "عدّلت الإعدادات دون حفظ. إن خرجت الآن ستُفقد التغييرات ويبقى التطبيق على الإعدادات السابقة."
                textStyle: Theme.bodyMedium
            }
        }
        footer: DialogButtonBox {
            LayoutMirroring.enabled: true
            Button { text: "البقاء"; flat: true; onClicked: { leaveDialog.close(); settings.answerLeave(0) } }
            Button {
                text: "تجاهل التغييرات"
                flat: true
                accent: Theme.danger()
                onClicked: { leaveDialog.close(); settings.answerLeave(1) }
            }
            Button { text: "حفظ والخروج"; onClicked: { leaveDialog.close(); settings.answerLeave(2) } }
        }
    }
}
