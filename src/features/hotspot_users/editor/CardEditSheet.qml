import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.HotspotUsers.Editor

// The card limits editor: time, data, profile and access, the extra amount of a sold card, the
// live preview of the first card's plan and the apply with its confirmation. Takes the height
// it needs, at most 88 % of the window, above the keyboard. Made for one use by showCardEditSheet.
Drawer {
    id: sheet
    objectName: "cardEditSheet"
    readonly property alias controller: editor
    readonly property real windowHeight: parent ? parent.height : 800
    readonly property color orange: "#EF6C00"
    readonly property color green: Theme.dark ? "#5FC49A" : "#27714F"

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: Math.min((windowHeight - Qt.inputMethod.keyboardRectangle.height) * 0.88,
                     column.implicitHeight + topPadding + bottomPadding + 12)
    onClosed: editor.markClosed()

    // The dialog about an amount that could not be recorded, shown by the opener after closing.
    function showUnrecorded(text) {
        unrecorded.text = text
        unrecorded.open()
    }

    CardEditSheetController {
        id: editor
        objectName: "controller"
        onFinished: sheet.close()
        onConfirmRequested: function(content) {
            confirm.content = content
            confirm.answer = false
            confirm.open()
        }
    }

    component Box: Rectangle {
        id: box
        property string text
        property string iconName: "visibility"
        property color tint: Theme.primary
        property string extra: ""
        Layout.fillWidth: true
        visible: text !== ""
        radius: 12
        color: Theme.alpha(tint, 0.08)
        border.width: 1
        border.color: Theme.alpha(tint, 0.25)
        implicitHeight: boxColumn.implicitHeight + 20
        RowLayout {
            id: boxRow
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8
            Icon { Layout.alignment: Qt.AlignTop; name: box.iconName; size: 18; color: box.tint }
            ColumnLayout {
                id: boxColumn
                Layout.fillWidth: true
                spacing: 2
                AppText { Layout.fillWidth: true; text: box.text; textStyle: Theme.bodyMedium; color: box.tint; wrapMode: Text.Wrap }
                AppText {
                    Layout.fillWidth: true
                    visible: box.extra !== ""
                    text: box.extra
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    component SectionLabel: AppText {
        Layout.fillWidth: true
        Layout.topMargin: 6
        textStyle: Theme.titleSmall
    }

    component ChoiceButton: Button {
        id: choice
        property var items: []
        property int current: 0
        signal picked(int index)
        Layout.fillWidth: true
        kind: "outlined"
        iconName: "expand_more"
        text: items.length > current ? items[current] : ""
        onClicked: choiceMenu.open()
        Menu {
            id: choiceMenu
            y: choice.height
            Repeater {
                model: choice.items
                MenuItem {
                    required property string modelData
                    required property int index
                    objectName: choice.objectName + "Item" + index
                    text: modelData
                    onTriggered: choice.picked(index)
                }
            }
        }
    }

    contentItem: ColumnLayout {
        id: column
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 8

        // Title row
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 10
            IconBox { iconName: "tune" }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppText { text: "تعديل الكارت أثناء الاستخدام"; textStyle: Theme.titleMedium }
                AppText {
                    objectName: "editSubtitle"
                    Layout.fillWidth: true
                    text: editor.subtitle
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    font.family: editor.single ? "monospace" : textStyle.font.family
                    // The user name reads left to right, but both lines start at the reading side.
                    LayoutMirroring.enabled: true
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                }
            }
            BusyIndicator {
                objectName: "planningSpinner"
                visible: editor.planning
                running: visible
                implicitWidth: 20
                implicitHeight: 20
            }
        }
        // An edit of many cards moves the bar card by card; anything else just runs it.
        AppProgressBar {
            objectName: "applyProgress"
            Layout.fillWidth: true
            visible: editor.busy && editor.progress >= 0
            barHeight: 3
            value: editor.progress
        }
        ProgressBar {
            Layout.fillWidth: true
            visible: editor.busy && editor.progress < 0
            indeterminate: true
            implicitHeight: 3
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: content.implicitHeight
            contentHeight: content.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator { }

            ColumnLayout {
                id: content
                x: 20
                width: scroller.width - 40
                spacing: 8

                StatusPill {
                    objectName: "leftOutPill"
                    visible: editor.leftOutText !== ""
                    text: editor.leftOutText
                    statusColor: Theme.error
                    iconName: "block"
                }
                StatusPill {
                    objectName: "routerDonePill"
                    visible: editor.routerDone
                    text: "طُبّق التعديل على الراوتر بنجاح"
                    statusColor: sheet.green
                    iconName: "check_circle"
                }

                // Time
                SectionLabel { text: "الزمن" }
                SegmentedButton {
                    objectName: "timeMode"
                    Layout.fillWidth: true
                    segments: [{ label: "إضافة", value: 0 }, { label: "ضبط المدة", value: 1 }]
                    value: editor.timeMode
                    onSelected: function(v) { editor.timeMode = v }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    TextField {
                        id: timeField
                        objectName: "timeField"
                        Layout.fillWidth: true
                        label: "المقدار"
                        placeholderText: "90 أو 1:30 أو 1.5"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        errorText: editor.timeInvalid ? "قيمة غير صالحة" : ""
                        text: editor.timeText
                        onTextEdited: editor.timeText = text
                    }
                    SegmentedButton {
                        objectName: "timeUnit"
                        Layout.preferredWidth: 200
                        Layout.alignment: Qt.AlignTop
                        segments: [{ label: "دقيقة", value: 0 }, { label: "ساعة", value: 1 }, { label: "يوم", value: 2 }]
                        value: editor.timeUnit
                        onSelected: function(v) { editor.timeUnit = v }
                    }
                }
                AppText {
                    objectName: "currentTime"
                    Layout.fillWidth: true
                    text: "اتركه فارغاً لعدم تغيير الزمن. الحالي: " + editor.currentTimeText
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
                Box { objectName: "timePlan"; text: editor.timePlanLine; extra: editor.exampleLine }
                StatusPill {
                    objectName: "planWarning"
                    visible: editor.warning !== ""
                    text: editor.warning
                    statusColor: sheet.orange
                    iconName: "warning"
                }

                // Data
                SectionLabel { text: "السعة" }
                SegmentedButton {
                    objectName: "dataMode"
                    Layout.fillWidth: true
                    segments: [{ label: "إضافة", value: 0 }, { label: "ضبط", value: 1 }]
                    value: editor.dataMode
                    onSelected: function(v) { editor.dataMode = v }
                }
                TextField {
                    objectName: "dataField"
                    Layout.fillWidth: true
                    label: "السعة (GB)"
                    suffixIconName: ""
                    rightPadding: 40
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    helperText: editor.dataHint
                    errorText: editor.dataInvalid ? "قيمة غير صالحة" : ""
                    text: editor.dataText
                    onTextEdited: editor.dataText = text
                    AppText {
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        y: parent.boxHeight / 2 - height / 2 + parent.labelSpace / 2
                        text: "GB"
                        textStyle: Theme.bodyMedium
                        color: Theme.onSurfaceVariant
                    }
                }
                AppText {
                    objectName: "usageLine"
                    Layout.fillWidth: true
                    text: editor.usageLine
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                }
                Box { objectName: "dataPlan"; text: editor.dataPlanLine; extra: editor.exampleLine }
                RowLayout {
                    Layout.fillWidth: true
                    AppText { Layout.fillWidth: true; text: "تصفير عدّادات الاستخدام"; textStyle: Theme.bodyMedium }
                    Switch {
                        objectName: "resetSwitch"
                        checked: editor.resetCounters
                        onToggled: {
                            editor.resetCounters = checked
                            checked = Qt.binding(function() { return editor.resetCounters })
                        }
                    }
                }

                // Profile and access
                SectionLabel { text: "البروفايل والوصول" }
                AppText { text: "البروفايل"; textStyle: Theme.bodySmall; color: Theme.onSurfaceVariant }
                ProgressBar {
                    Layout.fillWidth: true
                    visible: editor.profilesLoading
                    indeterminate: true
                    implicitHeight: 3
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: editor.profilesError !== ""
                    StatusPill {
                        objectName: "profilesError"
                        Layout.fillWidth: true
                        text: editor.profilesError
                        statusColor: Theme.error
                        iconName: "error"
                    }
                    RoundButton {
                        objectName: "profilesRetry"
                        icon.name: "refresh"
                        text: "⟳"
                        ToolTip.visible: hovered
                        ToolTip.text: "إعادة المحاولة"
                        onClicked: editor.retryProfiles()
                    }
                }
                ChoiceButton {
                    objectName: "profileChoice"
                    visible: !editor.profilesLoading
                    items: editor.profileItems
                    current: editor.profileIndex
                    onPicked: function(i) { editor.profileIndex = i }
                }
                TextField {
                    objectName: "passwordField"
                    Layout.fillWidth: true
                    visible: editor.single
                    label: "كلمة مرور جديدة"
                    leftToRight: true
                    text: editor.passwordText
                    onTextEdited: editor.passwordText = text
                }
                RowLayout {
                    Layout.fillWidth: true
                    AppText { Layout.fillWidth: true; text: "تعطيل مؤقت"; textStyle: Theme.bodyMedium }
                    Switch {
                        objectName: "disableSwitch"
                        checked: editor.disabledShown
                        onToggled: {
                            editor.setDisabledChoice(checked)
                            checked = Qt.binding(function() { return editor.disabledShown })
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: editor.anyOnline
                    AppText { Layout.fillWidth: true; text: "فصل الجلسة الحالية"; textStyle: Theme.bodyMedium }
                    Switch {
                        objectName: "disconnectSwitch"
                        checked: editor.disconnect
                        onToggled: {
                            editor.disconnect = checked
                            checked = Qt.binding(function() { return editor.disconnect })
                        }
                    }
                }

                // Money
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: editor.canCharge
                    spacing: 8
                    SectionLabel { text: "تسجيل مبلغ إضافي في المالية" }
                    AppText {
                        Layout.fillWidth: true
                        text: "يُسجَّل بعد نجاح التعديل على الراوتر فقط (كارت مباع)."
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                    TextField {
                        objectName: "moneyField"
                        Layout.fillWidth: true
                        label: "المبلغ"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        text: editor.moneyText
                        onTextEdited: editor.moneyText = text
                    }
                    AppText { text: "الموزّع (اختياري)"; textStyle: Theme.bodySmall; color: Theme.onSurfaceVariant }
                    ChoiceButton {
                        objectName: "resellerChoice"
                        items: editor.resellerItems
                        current: editor.resellerIndex
                        onPicked: function(i) { editor.resellerIndex = i }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: editor.resellerChosen
                        AppText { Layout.fillWidth: true; text: "خصم من رصيد الموزّع"; textStyle: Theme.bodyMedium }
                        Switch {
                            objectName: "deductSwitch"
                            checked: editor.deduct
                            onToggled: {
                                editor.deduct = checked
                                checked = Qt.binding(function() { return editor.deduct })
                            }
                        }
                    }
                }

                StatusPill {
                    objectName: "planError"
                    visible: editor.planError !== ""
                    text: "تعذّر بناء الخطة: " + editor.planError
                    statusColor: Theme.error
                    iconName: "error"
                }
                Box { objectName: "errorBox"; text: editor.error; iconName: "error"; tint: Theme.error }
                Box {
                    objectName: "financeErrorBox"
                    text: editor.financeError === "" ? ""
                          : "تعذّر تسجيل المبلغ الإضافي (التعديل على الراوتر نجح): " + editor.financeError
                    iconName: "error"
                    tint: sheet.orange
                }
                Item { implicitHeight: 4 }
            }
        }

        // Footer
        RowLayout {
            id: footerRow
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 12
            spacing: 10
            Button {
                objectName: "cancelButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                kind: "outlined"
                text: editor.cancelText
                enabled: !editor.busy
                onClicked: editor.cancel()
            }
            Button {
                objectName: "applyButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                text: editor.applyText
                iconName: editor.applyIcon
                enabled: editor.applyEnabled
                onClicked: editor.apply()
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    visible: editor.busy
                    running: visible
                    implicitWidth: 18
                    implicitHeight: 18
                }
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "editConfirm"
        property var content: ({})
        property bool answer: false
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(parent ? parent.width - 48 : 520, 520)
        height: Math.min(parent ? parent.height - 48 : 600, implicitHeight)
        onClosed: editor.answerConfirm(answer)

        contentItem: ColumnLayout {
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            spacing: 10
            RowLayout {
                spacing: 10
                IconBox { iconName: "tune" }
                AppText { text: "تأكيد التعديل"; textStyle: Theme.titleMedium }
            }
            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: Math.min(confirmBody.implicitHeight, 420)
                contentHeight: confirmBody.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ColumnLayout {
                    id: confirmBody
                    width: parent.width
                    spacing: 6
                    AppText { text: "سيُطبَّق الآن على الراوتر:"; textStyle: Theme.bodyMedium; font.bold: true }
                    Repeater {
                        model: confirm.content.lines || []
                        AppText {
                            required property string modelData
                            Layout.fillWidth: true
                            text: modelData
                            textStyle: Theme.bodyMedium
                            wrapMode: Text.Wrap
                        }
                    }
                    StatusPill {
                        objectName: "confirmCount"
                        visible: !!confirm.content.count
                        text: confirm.content.count || ""
                        statusColor: "#00838F"
                        iconName: "layers"
                    }
                    AppText {
                        Layout.fillWidth: true
                        visible: !!confirm.content.count
                        text: "التفاصيل تُحسب لكل كارت على حدة، وقد تختلف حسب طريقة احتساب زمنه."
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                    StatusPill {
                        objectName: "confirmWarning"
                        visible: !!confirm.content.warning
                        text: confirm.content.warning || ""
                        statusColor: sheet.orange
                        iconName: "warning"
                    }
                }
            }
        }
        footer: DialogButtonBox {
            LayoutMirroring.enabled: true
            Button { objectName: "confirmNo"; text: "إلغاء"; flat: true; onClicked: confirm.close() }
            Button {
                objectName: "confirmYes"
                text: "أطبّق"
                onClicked: { confirm.answer = true; confirm.close() }
            }
        }
    }

    Dialog {
        id: unrecorded
        objectName: "unrecordedDialog"
        property string text
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(parent ? parent.width - 48 : 480, 480)
        onClosed: editor.closeNotice()
        contentItem: ColumnLayout {
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            spacing: 10
            RowLayout {
                spacing: 10
                IconBox { iconName: "savings"; accent: sheet.orange }
                AppText {
                    Layout.fillWidth: true
                    text: "طُبّق التعديل — لكن لم يُسجَّل المبلغ"
                    textStyle: Theme.titleMedium
                    wrapMode: Text.Wrap
                }
            }
            AppText { Layout.fillWidth: true; text: unrecorded.text; textStyle: Theme.bodyMedium; wrapMode: Text.Wrap }
        }
        footer: DialogButtonBox {
            LayoutMirroring.enabled: true
            Button { objectName: "unrecordedOk"; text: "تم"; onClicked: unrecorded.close() }
        }
    }
}
