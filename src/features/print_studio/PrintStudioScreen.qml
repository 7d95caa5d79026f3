import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.PrintStudio

// The studio tab "الطباعة والتصميم": the pinned header with the first card, then the steps in
// one scrolling column; a progress dialog and the error snack bar follow the controller.
Page {
    id: screen
    objectName: "printStudioScreen"
    property bool tabActive: true
    property real safeTop: 0
    property bool previewShown: true
    property bool extrasOpen: false
    property string timeError: ""

    PrintStudioView {
        id: ctl
        onErrorRaised: function(text) { AppSnack.show(text, "error") }
        onChanged: screen.follow()
    }
    property int seenRevision: 0
    property bool seenInitialized: false
    // Keeps the fields and the progress dialog in step with the controller's state.
    function follow() {
        if (ctl.initialized && !seenInitialized) {
            seenInitialized = true
            seenRevision = ctl.defaultsRevision
            countField.text = String(ctl.count)
            timeField.text = ctl.timeAmountText
        }
        if (ctl.defaultsRevision !== seenRevision) {
            seenRevision = ctl.defaultsRevision
            timeField.text = ctl.timeAmountText
            screen.timeError = ""
        }
        if (ctl.busy && !progressDialog.opened && !progressDialog.visible) progressDialog.open()
        else if (!ctl.busy && progressDialog.visible) progressDialog.close()
    }
    Component.onCompleted: follow()

    header: GradientHeader {
        title: "استوديو الطباعة"
        iconName: "print"
        topInset: screen.safeTop
        actions: [
            HeaderIconButton {
                objectName: "previewButton"
                iconName: screen.previewShown ? "visibility_off" : "visibility"
                tooltip: screen.previewShown ? "إخفاء معاينة الكارت" : "إظهار معاينة الكارت"
                pressAction: function() { screen.previewShown = !screen.previewShown }
            },
            HeaderIconButton {
                objectName: "newBatchButton"
                visible: ctl.hasResult
                iconName: "add"
                tooltip: "دفعة جديدة"
                pressAction: function() { ctl.clearResult() }
            }
        ]
        bottomContent: Item {
            visible: screen.previewShown && ctl.initialized
            width: parent ? parent.width : 0
            height: visible ? 132 : 0
            Rectangle {
                objectName: "cardPreview"
                anchors.centerIn: parent
                height: 120
                width: 200
                radius: 14
                color: Theme.surface
                border.color: Theme.alpha(Theme.outline, 0.4)
                Column {
                    anchors.centerIn: parent
                    spacing: 4
                    AppText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: ctl.networkName !== "" ? ctl.networkName : "اسم الشبكة"
                        textStyle: Theme.titleSmall
                    }
                    AppText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: ctl.firstUsername
                        textStyle: Theme.titleLarge
                    }
                    AppText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: ctl.firstPassword !== "" && ctl.firstPassword !== ctl.firstUsername
                        text: "كلمة المرور: " + ctl.firstPassword
                        color: Theme.onSurfaceVariant
                    }
                    AppText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: ctl.timeLabel
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }
    background: Rectangle { color: Theme.surface }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !ctl.initialized
        running: visible
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: ctl.initialized
        contentHeight: body.implicitHeight + 14 + 28
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }
        onMovementStarted: Qt.inputMethod.hide()

        ColumnLayout {
            id: body
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 14

            SectionCard {
                objectName: "resultBanner"
                visible: ctl.hasResult
                Layout.fillWidth: true
                title: ctl.resultTitle
                subtitle: ctl.resultDetails
                iconName: "check_circle"
                accentColor: Theme.success()
            }

            SectionCard {
                objectName: "cardsStep"
                Layout.fillWidth: true
                title: "1. الكروت"
                iconName: "style"
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        TextField {
                            id: countField
                            objectName: "countField"
                            Layout.fillWidth: true
                            label: "عدد الكروت"
                            inputMethodHints: Qt.ImhDigitsOnly
                            onTextEdited: ctl.setCountText(text)
                        }
                        TextField {
                            id: profileField
                            objectName: "profileField"
                            Layout.fillWidth: true
                            label: "البروفايل"
                            text: ctl.profile
                            onEditingFinished: if (text !== ctl.profile) ctl.setProfile(text, true)
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        TextField {
                            id: timeField
                            objectName: "timeField"
                            Layout.fillWidth: true
                            label: "مدة الكارت"
                            errorText: screen.timeError
                            onTextEdited: screen.timeError = ctl.setTimeText(text, ctl.timeUnitIndex)
                        }
                        SegmentedButton {
                            objectName: "timeUnit"
                            Layout.preferredWidth: 220
                            segments: ctl.timeUnitLabels.map(function(l, i) { return { label: l, value: i } })
                            value: ctl.timeUnitIndex
                            onSelected: function(value) {
                                screen.timeError = ctl.setTimeText(timeField.text, value)
                            }
                        }
                    }
                    AppText {
                        text: "طريقة احتساب الوقت"
                        textStyle: Theme.labelLarge
                        color: Theme.onSurfaceVariant
                    }
                    SegmentedButton {
                        objectName: "timeMode"
                        Layout.fillWidth: true
                        segments: ctl.timeModeLabels.map(function(l, i) { return { label: l, value: i } })
                        value: ctl.timeModeIndex
                        onSelected: function(value) { ctl.setTimeModeIndex(value) }
                    }
                    AppText {
                        text: "نوع الكارت"
                        textStyle: Theme.labelLarge
                        color: Theme.onSurfaceVariant
                    }
                    SegmentedButton {
                        objectName: "codeMode"
                        Layout.fillWidth: true
                        segments: ctl.codeModeLabels.map(function(l, i) { return { label: l, value: i } })
                        value: ctl.codeModeIndex
                        onSelected: function(value) { ctl.setCodeModeIndex(value) }
                    }
                    Switch {
                        objectName: "pushSwitch"
                        text: "رفع الكروت إلى الراوتر"
                        checked: ctl.pushToRouter
                        onToggled: ctl.setPushToRouter(checked)
                    }
                }
            }

            TextField {
                objectName: "networkNameField"
                Layout.fillWidth: true
                label: "اسم الشبكة على الكارت"
                text: ctl.networkName
                onTextEdited: ctl.setNetworkName(text)
            }

            SectionCard {
                objectName: "generateStep"
                Layout.fillWidth: true
                title: "4. التوليد"
                iconName: "bolt"
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    AppText {
                        objectName: "enforcementText"
                        Layout.fillWidth: true
                        visible: ctl.pushToRouter && ctl.enforcementText !== ""
                        text: ctl.enforcementText
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                    Button {
                        objectName: "generateButton"
                        Layout.fillWidth: true
                        iconName: "bolt"
                        text: "توليد " + ctl.count + " كارت"
                        enabled: !ctl.busy
                        onClicked: ctl.generate()
                    }
                }
            }
        }
    }

    Dialog {
        id: progressDialog
        objectName: "progressDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 360, 420)
        modal: true
        closePolicy: Popup.NoAutoClose
        title: ctl.progressTitle
        ProgressDialogContent {
            width: parent.width
            fraction: ctl.progressFraction
            text: ctl.progressStep
        }
    }
}
