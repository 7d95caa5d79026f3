import QtCore
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.RouterBackup

// The active router's backups: backups now, the automatic backups, the saved backups with their
// menu and the users restore.
Page {
    id: screen
    objectName: "routerBackupScreen"
    signal closeRequested()
    readonly property alias controller: backup

    function close() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
        else closeRequested()
    }
    function ask(component, text, answer) {
        const dialog = component.createObject(screen, text !== "" ? { text: text } : {})
        dialog.answered.connect(function(value) { answer(value === true) })
        dialog.closed.connect(function() { dialog.destroy() })
        dialog.open()
        return dialog
    }
    function openBinary() {
        const dialog = binaryComponent.createObject(screen)
        dialog.chosen.connect(function(password) { backup.createBinary(password) })
        dialog.closed.connect(function() { dialog.destroy() })
        dialog.open()
        return dialog
    }
    function pickFile() {
        if (backup.mayPickFile()) openDialog.open()
    }

    RouterBackupController {
        id: backup
        onSensitiveConfirmRequested: screen.ask(sensitiveComponent, "", function(yes) { backup.answerSensitive(yes) })
        onBinaryDialogRequested: screen.openBinary()
        onDeleteConfirmRequested: function(text) {
            screen.ask(deleteComponent, text, function(yes) { backup.answerDelete(yes) })
        }
        onRestoreConfirmRequested: function(text) {
            screen.ask(restoreComponent, text, function(yes) { backup.answerRestore(yes) })
        }
    }

    FileDialog {
        id: openDialog
        objectName: "openDialog"
        title: "استعادة مستخدمين من ملف"
        fileMode: FileDialog.OpenFile
        currentFolder: StandardPaths.writableLocation(StandardPaths.DocumentsLocation)
        onAccepted: backup.restoreFile(selectedFile)
    }

    Keys.onEscapePressed: screen.close()
    Keys.onBackPressed: screen.close()

    header: GradientHeader {
        compact: true
        title: "النسخ الاحتياطي للراوتر"
        iconName: "router"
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
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }

        ColumnLayout {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14

            SectionCard {
                objectName: "guestCard"
                Layout.fillWidth: true
                visible: backup.guest
                title: "وضع الضيف"
                iconName: "person_outline"
                accentColor: Theme.warning()
                AppText {
                    width: parent.width
                    text: "وضع الضيف للاستعراض فقط — النسخ والاستعادة والإعدادات غير متاحة حتى تنشئ حساباً."
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                implicitHeight: cards.implicitHeight
                WideColumns {
                    id: cards
                    width: parent.width
                    BackupNowCard { controller: backup }
                    AutoRouterBackupCard { controller: backup }
                    SavedBackupsCard { controller: backup; screen: screen }
                }
            }

            ProgressBar {
                objectName: "busyBar"
                Layout.fillWidth: true
                visible: backup.busy
                indeterminate: true
            }

            StatusPill {
                objectName: "messagePill"
                Layout.maximumWidth: body.width
                visible: backup.message !== ""
                text: backup.message
                statusColor: backup.messageIsError ? Theme.danger() : Theme.info()
                iconName: backup.messageIsError ? "error_outline" : "info_outline"
            }
        }
    }

    Component {
        id: sensitiveComponent
        ConfirmDialog {
            objectName: "sensitiveDialog"
            title: "تضمين كلمات المرور؟"
            text: "سيحتوي ملف إعدادات الراوتر على كلمات المرور والأسرار (Wi-Fi، PPP، المستخدمون...) كنص واضح.\n\nأي شخص يحصل على الملف يستطيع قراءتها. فعّل هذا فقط إن كنت ستحفظ الملف في مكان آمن."
            actionLabel: "أوافق"
            danger: true
        }
    }
    Component {
        id: deleteComponent
        ConfirmDialog {
            objectName: "deleteDialog"
            title: "حذف النسخة؟"
            actionLabel: "حذف"
            danger: true
        }
    }
    Component {
        id: restoreComponent
        ConfirmDialog {
            objectName: "restoreUsersDialog"
            title: "استعادة المستخدمين؟"
            actionLabel: "استعادة"
        }
    }
    Component { id: binaryComponent; BinaryBackupDialog { } }
}
