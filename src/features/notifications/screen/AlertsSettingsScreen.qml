import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Notifications

// Which local alerts the application raises, and how: the notification permission, one switch
// that mutes everything, the alert types with the low-stock threshold and the summary time, and
// the card-expiry alert where the cloud switch allows it. Every change is saved at once.
Page {
    id: screen
    objectName: "alertsSettingsScreen"
    signal closeRequested()
    readonly property alias controller: alerts
    readonly property color blue: "#2F6FD6"

    function close() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
        else closeRequested()
    }
    function pickTime() {
        const dialog = timeComponent.createObject(screen, { hour: alerts.summaryHour, minute: alerts.summaryMinute })
        dialog.picked.connect(function(h, m) { alerts.setSummaryTime(h, m) })
        dialog.closed.connect(function() { dialog.destroy() })
        dialog.open()
        return dialog
    }

    AlertsSettingsController { id: alerts }

    Keys.onEscapePressed: screen.close()
    Keys.onBackPressed: screen.close()

    header: GradientHeader {
        compact: true
        title: "التنبيهات والإشعارات"
        iconName: "notifications"
        actions: [
            HeaderIconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { screen.close() }
            }
        ]
    }
    background: Rectangle { color: Theme.surface }

    Flickable {
        anchors.fill: parent
        contentHeight: body.implicitHeight + 40
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }

        ColumnLayout {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14

            BusyIndicator {
                objectName: "loadingIndicator"
                Layout.alignment: Qt.AlignHCenter
                visible: !alerts.loaded && alerts.loadError === ""
                running: visible
            }

            StatusPill {
                objectName: "loadErrorPill"
                Layout.maximumWidth: body.width
                visible: alerts.loadError !== ""
                text: alerts.loadError
                statusColor: Theme.error
                iconName: "error_outline"
            }

            ColumnLayout {
                id: sections
                objectName: "alertSections"
                visible: alerts.loaded && alerts.loadError === ""
                Layout.fillWidth: true
                spacing: 14

                FadeSlideIn {
                    Layout.fillWidth: true
                    implicitHeight: guestPill.implicitHeight
                    visible: alerts.guest
                    index: 0
                    StatusPill {
                        id: guestPill
                        objectName: "guestPill"
                        width: Math.min(implicitWidth, parent.width)
                        text: "وضع الاستعراض: التنبيهات لا تعمل للضيف — أنشئ حساباً لتفعيلها"
                        statusColor: Theme.warning()
                        iconName: "visibility"
                    }
                }

                FadeSlideIn {
                    Layout.fillWidth: true
                    implicitHeight: permissionCard.implicitHeight
                    index: 1
                    SectionCard {
                        id: permissionCard
                        objectName: "permissionSection"
                        width: parent.width
                        title: "إذن الإشعارات"
                        iconName: "notifications_active"
                        accentColor: screen.blue
                        trailing: Item {
                            implicitWidth: alerts.permission === "" ? permissionBusy.implicitWidth : permissionPill.implicitWidth
                            implicitHeight: alerts.permission === "" ? permissionBusy.implicitHeight : permissionPill.implicitHeight
                            BusyIndicator {
                                id: permissionBusy
                                objectName: "permissionLoading"
                                width: 20
                                height: 20
                                padding: 0
                                visible: alerts.permission === ""
                                running: visible
                            }
                            StatusPill {
                                id: permissionPill
                                objectName: "permissionPill"
                                visible: alerts.permission !== ""
                                text: alerts.permissionPill
                                statusColor: alerts.permission === "granted" ? screen.blue
                                           : alerts.permission === "denied" ? Theme.error : Theme.outline
                                iconName: alerts.permission === "granted" ? "check" : "notifications_off"
                            }
                        }
                        ColumnLayout {
                            width: parent.width
                            spacing: 10
                            AppText {
                                objectName: "permissionLine"
                                Layout.fillWidth: true
                                visible: alerts.permission !== "" && alerts.permission !== "granted"
                                text: alerts.permissionLabel
                                textStyle: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                                wrapMode: Text.Wrap
                            }
                            Flow {
                                Layout.fillWidth: true
                                spacing: 8
                                Button {
                                    objectName: "allowButton"
                                    visible: alerts.allowShown
                                    text: "السماح بالإشعارات"
                                    iconName: "notifications"
                                    enabled: !alerts.busy
                                    onClicked: alerts.requestPermission()
                                }
                                Button {
                                    objectName: "testButton"
                                    kind: "outlined"
                                    text: "إرسال إشعار تجريبي"
                                    iconName: "send"
                                    enabled: alerts.testEnabled
                                    onClicked: alerts.sendTest()
                                }
                                ToolButton {
                                    objectName: "refreshPermission"
                                    iconName: "refresh"
                                    enabled: !alerts.busy
                                    onClicked: alerts.refreshPermission()
                                    ToolTip.visible: hovered
                                    ToolTip.text: "تحديث الحالة"
                                    Accessible.name: "تحديث الحالة"
                                }
                            }
                        }
                    }
                }

                FadeSlideIn {
                    Layout.fillWidth: true
                    implicitHeight: muteCard.implicitHeight
                    index: 2
                    SectionCard {
                        id: muteCard
                        objectName: "muteSection"
                        width: parent.width
                        title: "كتم كل الإشعارات"
                        iconName: alerts.muteAll ? "notifications_off" : "notifications_active"
                        accentColor: alerts.muteAll ? Theme.error : Theme.primary
                        trailing: StatusPill {
                            objectName: "mutedPill"
                            visible: alerts.muteAll
                            text: "مكتومة"
                            statusColor: Theme.error
                        }
                        SwitchRow {
                            objectName: "muteSwitch"
                            width: parent.width
                            title: "إيقاف جميع الإشعارات المحلية"
                            subtitle: alerts.muteAll ? "كل التنبيهات موقوفة الآن. أزل الكتم لتفعيل الأنواع أدناه."
                                                     : "مفتاح واحد يوقف كل التنبيهات دون تغيير اختياراتك أدناه."
                            checked: alerts.muteAll
                            enabled: !alerts.guest
                            onToggledTo: function(on) { alerts.setMuteAll(on) }
                        }
                    }
                }

                // The types and the extra alerts: dimmed and frozen while everything is muted.
                ColumnLayout {
                    objectName: "mutableSections"
                    Layout.fillWidth: true
                    spacing: 14
                    opacity: alerts.muteAll ? 0.5 : 1.0
                    enabled: !alerts.muteAll
                    Behavior on opacity { NumberAnimation { duration: 200 } }

                    FadeSlideIn {
                        Layout.fillWidth: true
                        implicitHeight: typesCard.implicitHeight
                        index: 3
                        SectionCard {
                            id: typesCard
                            objectName: "typesSection"
                            width: parent.width
                            title: "أنواع التنبيهات"
                            iconName: "tune"
                            ColumnLayout {
                                width: parent.width
                                spacing: 8
                                SwitchRow {
                                    objectName: "routerStatusSwitch"
                                    Layout.fillWidth: true
                                    title: "حالة الراوتر"
                                    subtitle: "إشعار عند انقطاع الاتصال بالراوتر النشط، وآخر عند عودته"
                                    checked: alerts.routerStatus
                                    enabled: alerts.editable
                                    onToggledTo: function(on) { alerts.setRouterStatus(on) }
                                }
                                Divider { Layout.fillWidth: true }
                                SwitchRow {
                                    objectName: "lowStockSwitch"
                                    Layout.fillWidth: true
                                    title: "نفاد الكروت"
                                    subtitle: "مرة يومياً لكل بروفايل ينخفض مخزونه عن الحد"
                                    checked: alerts.lowStock
                                    enabled: alerts.editable
                                    onToggledTo: function(on) { alerts.setLowStock(on) }
                                }
                                Stepper {
                                    objectName: "thresholdStepper"
                                    visible: alerts.lowStock
                                    text: alerts.thresholdText
                                    value: alerts.threshold
                                    minusEnabled: alerts.thresholdMinusEnabled
                                    plusEnabled: alerts.editable
                                    onMinus: alerts.thresholdMinus()
                                    onPlus: alerts.thresholdPlus()
                                }
                                Divider { Layout.fillWidth: true }
                                SwitchRow {
                                    objectName: "dailySummarySwitch"
                                    Layout.fillWidth: true
                                    title: "ملخص المبيعات اليومي"
                                    subtitle: "عدد عمليات البيع وإيراد اليوم في الوقت المحدد"
                                    checked: alerts.dailySummary
                                    enabled: alerts.editable
                                    onToggledTo: function(on) { alerts.setDailySummary(on) }
                                }
                                ItemDelegate {
                                    objectName: "summaryTimeRow"
                                    visible: alerts.dailySummary
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 0
                                    Layout.rightMargin: 0
                                    enabled: alerts.editable
                                    onClicked: screen.pickTime()
                                    contentItem: RowLayout {
                                        spacing: 10
                                        Item { width: 14 }
                                        Icon { name: "schedule"; size: 20; color: Theme.primary }
                                        AppText {
                                            Layout.fillWidth: true
                                            text: "وقت الملخص"
                                            textStyle: Theme.bodyMedium
                                        }
                                        AppText {
                                            objectName: "summaryTimeText"
                                            text: alerts.summaryTimeText
                                            textStyle: Theme.textStyle(15, 1.3, 700)
                                            LayoutMirroring.enabled: false
                                            horizontalAlignment: Text.AlignLeft
                                        }
                                    }
                                }
                            }
                        }
                    }

                    FadeSlideIn {
                        Layout.fillWidth: true
                        implicitHeight: extraCard.implicitHeight
                        visible: alerts.extraShown
                        index: 4
                        SectionCard {
                            id: extraCard
                            objectName: "extraSection"
                            width: parent.width
                            title: "تنبيهات إضافية"
                            iconName: "timer"
                            ColumnLayout {
                                width: parent.width
                                spacing: 8
                                SwitchRow {
                                    objectName: "cardExpirySwitch"
                                    Layout.fillWidth: true
                                    title: "اقتراب انتهاء كرت مُفعّل"
                                    subtitle: "إشعار قبل انتهاء صلاحية كرت مُفعّل على الراوتر النشط"
                                    checked: alerts.cardExpiry
                                    enabled: alerts.editable
                                    onToggledTo: function(on) { alerts.setCardExpiry(on) }
                                }
                                Stepper {
                                    objectName: "leadStepper"
                                    visible: alerts.cardExpiry
                                    text: alerts.leadText
                                    value: alerts.leadMinutes
                                    minusEnabled: alerts.leadMinusEnabled
                                    plusEnabled: alerts.editable
                                    onMinus: alerts.leadMinus()
                                    onPlus: alerts.leadPlus()
                                }
                            }
                        }
                    }
                }

                AppText {
                    objectName: "alertsNote"
                    Layout.fillWidth: true
                    text: "تُفحص التنبيهات أثناء فتح التطبيق (حالة الراوتر لحظياً، والبقية كل بضع دقائق)."
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    // An indented row with a text, minus, the value in bold and plus.
    component Stepper: RowLayout {
        id: stepper
        property string text
        property int value
        property bool minusEnabled: true
        property bool plusEnabled: true
        signal minus()
        signal plus()
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        spacing: 6
        AppText {
            objectName: stepper.objectName + "Text"
            Layout.fillWidth: true
            text: stepper.text
            textStyle: Theme.bodyMedium
            wrapMode: Text.Wrap
        }
        ToolButton {
            objectName: stepper.objectName + "Minus"
            iconName: "remove"
            iconColor: Theme.primary
            Accessible.name: "إنقاص"
            enabled: stepper.minusEnabled
            onClicked: stepper.minus()
            ToolTip.visible: hovered
            ToolTip.text: "إنقاص"
        }
        AppText {
            objectName: stepper.objectName + "Value"
            text: String(stepper.value)
            textStyle: Theme.textStyle(15, 1.3, 700)
            Layout.minimumWidth: 28
            horizontalAlignment: Text.AlignHCenter
        }
        ToolButton {
            objectName: stepper.objectName + "Plus"
            iconName: "add"
            iconColor: Theme.primary
            Accessible.name: "زيادة"
            enabled: stepper.plusEnabled
            onClicked: stepper.plus()
            ToolTip.visible: hovered
            ToolTip.text: "زيادة"
        }
    }

    Component { id: timeComponent; TimePickerDialog { } }
}
