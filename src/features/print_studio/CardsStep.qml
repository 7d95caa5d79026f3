import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.PrintStudio
import Tavix.PrintStudio.Widgets

// Step 1 "الكروت": the router profile, count, card time, quota and price, how the time counts,
// the card type, and the code options folded away.
StudioStep {
    id: step
    objectName: "cardsStep"
    property Item studio
    readonly property var ctl: studio ? studio.ctl : null
    number: 1
    title: "الكروت"
    iconName: "style"
    startOpen: true
    status: ctl.demo ? demoPill : null
    Component {
        id: demoPill
        StatusPill { text: "تجريبي"; statusColor: "#F57C00"; iconName: "science" }
    }

    // ---- the profile field ----
    function pickProfile() {
        const sheet = profileSheet.createObject(step.studio, { ctl: ctl })
        sheet.answered.connect(function(answer) {
            if (!step.studio.shown || answer === "") return
            if (answer === "#manual#") manualProfile()
            else if (answer === "#manage#") step.studio.openProfiles()
            else if (answer === "#new#") { if (!ctl.locked) newProfile() }
            else ctl.setProfile(answer, false)
        })
        sheet.open()
    }
    function manualProfile() {
        const dialog = manualDialog.createObject(step.studio, { initialText: ctl.profile })
        dialog.answered.connect(function(name) {
            if (name !== "" && step.studio.shown) ctl.setProfile(name, true)
        })
        dialog.open()
    }
    function newProfile() {
        if (ctl.blockGuest()) return
        const dialog = newProfileDialog.createObject(step.studio, { ctl: ctl })
        dialog.open()
    }
    Component { id: profileSheet; ProfileSheet { } }
    Component { id: manualDialog; ManualProfileDialog { } }
    Component { id: newProfileDialog; NewProfileDialog { } }

    Column {
        spacing: 8
        LabeledField {
            width: parent.width
            label: ctl.profileLabel
            required: true
            errorText: ctl.profileFieldError
            PickerField {
                objectName: "profileField"
                width: parent.width
                value: ctl.profile
                placeholder: "اختر البروفايل"
                loading: ctl.profilesStatus === "loading"
                onTap: step.pickProfile()
            }
        }
        RowLayout {
            width: parent.width
            spacing: 8
            Button {
                objectName: "refreshProfilesButton"
                Layout.fillWidth: true
                kind: "outlined"
                iconName: "refresh"
                text: "تحديث القائمة"
                enabled: ctl.profilesStatus !== "loading"
                onClicked: ctl.refreshProfiles()
            }
            Button {
                objectName: "newProfileButton"
                Layout.fillWidth: true
                kind: "outlined"
                iconName: "add"
                text: "بروفايل جديد"
                enabled: !ctl.locked
                onClicked: step.newProfile()
            }
        }
        Column {
            visible: ctl.profilesStatus === "error"
            width: parent.width
            spacing: 4
            ErrorCard {
                width: parent.width
                dense: true
                title: "تعذر قراءة البروفايلات:"
                message: ctl.profilesError
                onRetry: function() { ctl.refreshProfiles() }
            }
            Button {
                flat: true
                text: "كتابة اسم البروفايل يدوياً"
                onClicked: step.manualProfile()
            }
        }
    }

    WideColumns {
        // Count
        LabeledField {
            label: "عدد الكروت في الدفعة"
            required: true
            errorText: ctl.countError
            Column {
                width: parent.width
                spacing: 8
                TextField {
                    id: countField
                    objectName: "countField"
                    width: parent.width
                    placeholderText: "مثال: 100"
                    inputMethodHints: Qt.ImhDigitsOnly
                    leftToRight: true
                    text: step.studio.countText
                    onTextEdited: {
                        step.studio.countText = text
                        ctl.setCountText(text)
                    }
                    Connections {
                        target: step.studio
                        function onCountTextChanged() {
                            if (countField.text !== step.studio.countText) countField.text = step.studio.countText
                        }
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: [10, 50, 100, 250, 500, 1000]
                        AppChip {
                            required property int modelData
                            objectName: "countChip" + modelData
                            label: modelData >= 1000 ? "1,000" : String(modelData)
                            selected: ctl.count === modelData
                            tapAction: function() {
                                step.studio.countText = String(modelData)
                                ctl.setCountText(String(modelData))
                            }
                        }
                    }
                }
            }
        }
        // Card time
        LabeledField {
            label: "زمن الكارت"
            errorText: step.studio.timeError !== "" ? step.studio.timeError : ctl.timeRuleError
            Column {
                width: parent.width
                spacing: 8
                TextField {
                    id: timeField
                    objectName: "timeField"
                    width: parent.width
                    placeholderText: "مثال: 30 أو 1:30"
                    leftToRight: true
                    text: step.studio.timeText
                    onTextEdited: {
                        step.studio.timeText = text
                        step.studio.timeError = ctl.setTimeText(text, ctl.timeUnitIndex)
                    }
                    Connections {
                        target: step.studio
                        function onTimeTextChanged() {
                            if (timeField.text !== step.studio.timeText) timeField.text = step.studio.timeText
                        }
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: ctl.timeUnitLabels
                        AppChip {
                            required property string modelData
                            required property int index
                            objectName: "timeUnitChip" + index
                            label: modelData
                            selected: ctl.timeUnitIndex === index
                            tapAction: function() { ctl.setTimeUnitIndex(index) }
                        }
                    }
                }
                StatusPill {
                    visible: ctl.printedTime !== ""
                    text: "يُطبع على الكارت: " + ctl.printedTime
                    statusColor: Theme.info()
                    iconName: "schedule"
                }
            }
        }
        // Data quota; built again when a profile's saved defaults are applied.
        LabeledField {
            label: "السعة (جيجابايت)"
            PartLoader {
                width: parent.width
                sourceComponent: dataField
                property int revision: ctl.defaultsRevision
                onRevisionChanged: { active = false; active = true }
            }
        }
        LabeledField {
            label: "سعر البيع"
            TextField {
                objectName: "priceField"
                width: parent.width
                placeholderText: "0"
                leftToRight: true
                Component.onCompleted: text = ctl.priceText
                onTextEdited: ctl.setPriceText(text)
            }
        }
    }
    Component {
        id: dataField
        TextField {
            objectName: "dataField"
            placeholderText: "مثال: 5"
            leftToRight: true
            Component.onCompleted: text = ctl.dataText
            onTextEdited: ctl.setDataText(text)
        }
    }

    LabeledGroup {
        title: "طريقة احتساب الزمن"
        iconName: "timer"
        row: true
        // Usage, continuous and usage window; the profile mode is not offered.
        OptionTile {
            objectName: "timeModeTile0"
            title: ctl.timeModeLabels[0]
            selected: ctl.timeModeIndex === 0
            onTap: ctl.setTimeModeIndex(0)
        }
        OptionTile {
            objectName: "timeModeTile1"
            title: ctl.timeModeLabels[1]
            selected: ctl.timeModeIndex === 1
            onTap: ctl.setTimeModeIndex(1)
        }
        OptionTile {
            objectName: "timeModeTile2"
            title: ctl.timeModeLabels[2]
            selected: ctl.timeModeIndex === 2
            onTap: ctl.setTimeModeIndex(2)
        }
    }

    // The usage window, in usage-window mode only; built again with the profile defaults.
    PartLoader {
        active: ctl.timeModeIndex === 2
        visible: active
        property int revision: ctl.defaultsRevision
        onRevisionChanged: if (active) { active = false; active = true }
        sourceComponent: LabeledField {
            label: "نافذة الصلاحية (من أول دخول)"
            Column {
                width: parent.width
                spacing: 8
                TextField {
                    objectName: "windowField"
                    width: parent.width
                    placeholderText: "مثال: 24"
                    leftToRight: true
                    Component.onCompleted: text = ctl.windowAmountText
                    onTextEdited: ctl.setWindowText(text)
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: ctl.timeUnitLabels
                        AppChip {
                            required property string modelData
                            required property int index
                            label: modelData
                            selected: ctl.windowUnitIndex === index
                            tapAction: function() { ctl.setWindowUnitIndex(index) }
                        }
                    }
                }
                StatusPill {
                    visible: ctl.windowPill !== ""
                    text: ctl.windowPill
                    statusColor: Theme.info()
                    iconName: "timelapse"
                }
            }
        }
    }

    AppText {
        objectName: "limitsSummary"
        text: ctl.limitsSummary
        textStyle: Theme.textStyle(11.5, 1.45, 0)
        color: Theme.onSurfaceVariant
        wrapMode: Text.WordWrap
    }
    Item {
        visible: ctl.profileModeHint.text !== undefined
        implicitHeight: visible ? modeHint.implicitHeight : 0
        StatusPill {
            id: modeHint
            objectName: "profileModeHint"
            width: Math.min(implicitWidth, parent.width)
            text: ctl.profileModeHint.text || ""
            statusColor: Theme.error
            iconName: "warning"
        }
    }

    LabeledGroup {
        title: "نوع الكارت"
        iconName: "badge"
        row: true
        OptionTile {
            objectName: "codeModeTile0"
            title: ctl.codeModeLabels[0]
            selected: ctl.codeModeIndex === 0
            onTap: ctl.setCodeModeIndex(0)
        }
        OptionTile {
            objectName: "codeModeTile1"
            title: ctl.codeModeLabels[1]
            selected: ctl.codeModeIndex === 1
            onTap: ctl.setCodeModeIndex(1)
        }
        OptionTile {
            objectName: "codeModeTile2"
            title: ctl.codeModeLabels[2]
            selected: ctl.codeModeIndex === 2
            onTap: ctl.setCodeModeIndex(2)
        }
    }
    Item {
        visible: ctl.loginPageHint.text !== undefined
        implicitHeight: visible ? loginHint.implicitHeight : 0
        StatusPill {
            id: loginHint
            objectName: "loginPageHint"
            width: Math.min(implicitWidth, parent.width)
            text: ctl.loginPageHint.text || ""
            statusColor: ctl.loginPageHint.error ? Theme.error : Theme.info()
            iconName: ctl.loginPageHint.error ? "warning" : "wifi"
        }
    }

    AdvancedPanel {
        objectName: "cardOptions"
        title: "خيارات إضافية للكروت"
        Column {
            width: parent.width
            spacing: 12
            LabeledField {
                width: parent.width
                label: "تكلفة الكارت"
                TextField {
                    objectName: "costField"
                    width: parent.width
                    placeholderText: "0"
                    leftToRight: true
                    Component.onCompleted: text = ctl.costText
                    onTextEdited: ctl.setCostText(text)
                }
            }
            LabeledField {
                width: parent.width
                label: "بادئة الكود (اختياري)"
                TextField {
                    objectName: "prefixField"
                    width: parent.width
                    placeholderText: "بلا بادئة"
                    leftToRight: true
                    maximumLength: 4
                    Component.onCompleted: text = ctl.prefix
                    onTextEdited: ctl.setPrefix(text)
                }
            }
            RowLayout {
                width: parent.width
                spacing: 12
                IntStepper {
                    objectName: "usernameLength"
                    Layout.fillWidth: true
                    label: "طول اسم المستخدم"
                    value: ctl.usernameLength
                    min: 4
                    max: ctl.usernameLengthMax
                    onChanged: function(v) { ctl.setUsernameLength(v) }
                }
                IntStepper {
                    objectName: "passwordLength"
                    Layout.fillWidth: true
                    label: "طول كلمة المرور"
                    value: ctl.passwordLength
                    min: 4
                    max: 16
                    enabled: ctl.codeModeIndex === 2
                    onChanged: function(v) { ctl.setPasswordLength(v) }
                }
            }
            AppText {
                visible: ctl.codeModeIndex !== 2
                width: parent.width
                text: "طول كلمة المرور يعمل مع نوع الكارت «مستخدم + كلمة مرور» فقط."
                textStyle: Theme.textStyle(11.5, 1.4, 0)
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
            FieldLabel { width: parent.width; text: "محارف الكود" }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: ctl.charsetLabels
                    AppChip {
                        required property string modelData
                        required property int index
                        label: modelData
                        selected: ctl.charsetIndex === index
                        tapAction: function() { ctl.setCharsetIndex(index) }
                    }
                }
            }
        }
    }
}
