import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.RouterSetup

// "برمجة الراوتر من الصفر": the form, the internet-port warning and the typed-name confirmation,
// then the steps of the setup, its result with the start card, and the retry after a wipe.
Page {
    id: screen
    objectName: "factorySetupScreen"
    readonly property alias setup: setup
    signal closeRequested()

    function close() {
        if (setup.busy) return // the setup has to end first
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
        else closeRequested()
    }
    function openHotspotEditor() {
        if (StackView.view)
            StackView.view.replace(screen, "qrc:/Tavix/HotspotEditor/HotspotPageScreen.qml")
    }

    Keys.onEscapePressed: screen.close()
    Keys.onBackPressed: screen.close()

    FactorySetupScreenController {
        id: setup
        onWarningRequested: function(text) {
            const dialog = warningComponent.createObject(screen, { text: text })
            dialog.goOn.connect(function() { setup.continueAfterWarning() })
            dialog.open()
        }
        onConfirmationRequested: {
            const dialog = confirmComponent.createObject(screen, { controller: setup })
            dialog.confirmed.connect(function() { setup.confirmWipe() })
            dialog.open()
        }
    }
    Component { id: warningComponent; FactoryWarningDialog { } }
    Component { id: confirmComponent; FactoryConfirmDialog { } }

    header: GradientHeader {
        compact: true
        title: "برمجة الراوتر من الصفر"
        iconName: "restart_alt"
        colors: ["#8A3B2E", "#C0664F"]
        actions: [
            HeaderIconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                tooltip: "رجوع"
                enabled: !setup.busy
                pressAction: function() { screen.close() }
            }
        ]
    }

    Flickable {
        anchors.fill: parent
        contentHeight: body.implicitHeight + 40
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }

        ColumnLayout {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14

            FactorySetupForm {
                objectName: "factoryForm"
                Layout.fillWidth: true
                visible: setup.phase === "form"
                controller: setup
            }

            ColumnLayout {
                objectName: "progressView"
                Layout.fillWidth: true
                visible: setup.phase !== "form"
                spacing: 8

                Repeater {
                    model: setup.progress
                    RowLayout {
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Icon {
                            Layout.alignment: Qt.AlignTop
                            name: "check_circle"
                            size: 18
                            color: Theme.success()
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: modelData
                            textStyle: Theme.bodySmall
                            wrapMode: Text.Wrap
                        }
                    }
                }
                BusyIndicator {
                    objectName: "progressSpinner"
                    Layout.alignment: Qt.AlignHCenter
                    visible: setup.busy
                    running: visible
                }
                AppText {
                    objectName: "backupLine"
                    Layout.fillWidth: true
                    visible: setup.backupLine !== ""
                    text: setup.backupLine
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }

                // Failed.
                AppText {
                    objectName: "failedText"
                    Layout.fillWidth: true
                    visible: setup.phase === "failed"
                    text: setup.errorText
                    textStyle: Theme.bodyMedium
                    color: Theme.error
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "retryButton"
                    Layout.fillWidth: true
                    visible: setup.phase === "failed" && setup.canRetry
                    iconName: "refresh"
                    text: "إعادة المحاولة (الاتصال بالراوتر الجديد)"
                    onClicked: setup.retry()
                }
                Button {
                    objectName: "failedBackButton"
                    Layout.fillWidth: true
                    visible: setup.phase === "failed" && !setup.canRetry
                    kind: "tonal"
                    text: "رجوع"
                    onClicked: setup.backToForm()
                }

                // Done.
                AppText {
                    objectName: "doneTitle"
                    Layout.fillWidth: true
                    visible: setup.phase === "done"
                    text: setup.doneTitle
                    textStyle: Theme.textStyle(14, 1.5, 700)
                    wrapMode: Text.Wrap
                }
                StartCardBox {
                    objectName: "startCard"
                    Layout.fillWidth: true
                    visible: setup.phase === "done" && setup.startCode !== ""
                    code: setup.startCode
                    onCopyRequested: setup.copyCode()
                }
                Repeater {
                    model: setup.phase === "done" ? setup.postLines : []
                    AppText {
                        required property var modelData
                        Layout.fillWidth: true
                        text: modelData.text
                        textStyle: Theme.bodySmall
                        color: modelData.bad ? Theme.error : Theme.onSurface
                        wrapMode: Text.Wrap
                    }
                }
                AppText {
                    Layout.fillWidth: true
                    visible: setup.phase === "done"
                    text: "كلمة المرور الجديدة محفوظة في حسابك: الراوترات ← أيقونة المفتاح."
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "uploadPageButton"
                    Layout.fillWidth: true
                    visible: setup.phase === "done"
                    iconName: "web"
                    text: "رفع صفحة الدخول الآن"
                    onClicked: screen.openHotspotEditor()
                }
                Button {
                    objectName: "laterButton"
                    Layout.fillWidth: true
                    visible: setup.phase === "done"
                    flat: true
                    text: "لاحقاً"
                    onClicked: screen.close()
                }
            }
        }
    }
}
