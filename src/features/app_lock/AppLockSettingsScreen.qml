import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.AppLock

// The PIN of the application lock: set, change or remove it.
Page {
    id: screen
    signal closeRequested()
    function close() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
        else closeRequested()
    }

    AppLockSettingsController {
        id: settings
        onSucceeded: function(text) {
            currentField.text = ""
            newField.text = ""
            confirmField.text = ""
            AppSnack.show(text)
        }
    }

    header: GradientHeader {
        compact: true
        title: "قفل التطبيق"
        iconName: "lock"
        actions: [
            HeaderIconButton { iconName: "arrow_back"; tooltip: "رجوع"; pressAction: function() { screen.close() } }
        ]
    }
    background: Rectangle { color: Theme.surface }

    Flickable {
        anchors.fill: parent
        contentHeight: body.implicitHeight + 32
        boundsBehavior: Flickable.DragOverBounds

        ColumnLayout {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            Rectangle {
                objectName: "switchOffNotice"
                visible: !settings.switchOn
                Layout.fillWidth: true
                implicitHeight: notice.implicitHeight + 24
                radius: 14
                color: Theme.dark ? "#5C1F1F" : "#FDE7E7"
                RowLayout {
                    id: notice
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 10
                    Icon { name: "info"; size: 20; color: Theme.error; Layout.alignment: Qt.AlignTop }
                    AppText {
                        Layout.fillWidth: true
                        text: "ميزة قفل التطبيق غير مفعّلة من الإدارة — يمكنك تعيين الرمز الآن لكنه لن يُطبَّق حتى تُفعَّل."
                        textStyle: Theme.bodyMedium
                    }
                }
            }

            Card {
                Layout.fillWidth: true
                RowLayout {
                    id: status
                    width: parent.width
                    spacing: 12
                    IconBox { iconName: settings.hasPin ? "lock" : "lock_open" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        AppText {
                            Layout.fillWidth: true
                            text: settings.hasPin ? "الرمز مُعيّن" : "لا يوجد رمز"
                            textStyle: Theme.titleMedium
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: settings.hasPin ? "يُطلب الرمز عند فتح التطبيق وعند العودة إليه."
                                                  : "عيّن رمزاً من 4 إلى 8 أرقام لحماية فتح التطبيق."
                            textStyle: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }

            Card {
                Layout.fillWidth: true
                ColumnLayout {
                    id: form
                    width: parent.width
                    spacing: 10
                    AppText {
                        Layout.fillWidth: true
                        text: settings.hasPin ? "تغيير الرمز" : "تعيين رمز جديد"
                        textStyle: Theme.titleMedium
                    }
                    PinTextField {
                        id: currentField
                        objectName: "currentPin"
                        visible: settings.hasPin
                        Layout.fillWidth: true
                        label: "الرمز الحالي"
                        enabled: !settings.busy
                    }
                    PinTextField {
                        id: newField
                        objectName: "newPin"
                        Layout.fillWidth: true
                        label: settings.hasPin ? "الرمز الجديد" : "الرمز"
                        enabled: !settings.busy
                    }
                    PinTextField {
                        id: confirmField
                        objectName: "confirmPin"
                        Layout.fillWidth: true
                        label: "تأكيد الرمز"
                        enabled: !settings.busy
                    }
                    AppText {
                        objectName: "pinError"
                        visible: settings.errorText !== ""
                        Layout.fillWidth: true
                        text: settings.errorText
                        textStyle: Theme.bodySmall
                        color: Theme.error
                    }
                    Button {
                        Layout.fillWidth: true
                        text: settings.hasPin ? "حفظ الرمز الجديد" : "تعيين الرمز"
                        iconName: settings.busy ? "" : "save"
                        enabled: !settings.busy
                        onClicked: settings.save(currentField.text, newField.text, confirmField.text)
                        BusyIndicator {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 14
                            width: 18
                            height: 18
                            padding: 0
                            running: settings.busy
                            visible: running
                        }
                    }
                    Button {
                        visible: settings.hasPin
                        Layout.fillWidth: true
                        kind: "outlined"
                        text: "إزالة الرمز (يتطلب الرمز الحالي)"
                        iconName: "lock_open"
                        enabled: !settings.busy
                        onClicked: settings.remove(currentField.text)
                    }
                }
            }
        }
    }
}
