import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The saved backups of the active router, newest first, each with its menu (share, save
// elsewhere, delete) and, for a users backup, restore; then the users restore from any file.
SectionCard {
    id: card
    objectName: "savedBackupsCard"
    property var controller
    property var screen
    title: "النسخ المحفوظة"
    iconName: "folder"
    readonly property Item countPill: StatusPill {
        objectName: "savedCount"
        text: card.controller.countText
        statusColor: Theme.info()
    }
    trailing: card.controller.countText !== "" && card.controller.canSaveLocally ? countPill : null

    ColumnLayout {
        width: parent.width
        spacing: 8

        AppText {
            objectName: "notLocal"
            Layout.fillWidth: true
            visible: !card.controller.canSaveLocally
            text: "غير متاح على الويب."
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
        BusyIndicator {
            objectName: "listLoading"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 28
            implicitHeight: 28
            visible: card.controller.canSaveLocally && card.controller.listState === "loading"
            running: visible
        }
        AppText {
            objectName: "listError"
            Layout.fillWidth: true
            visible: card.controller.canSaveLocally && card.controller.listState === "error"
            text: card.controller.listError
            textStyle: Theme.bodySmall
            color: Theme.error
            wrapMode: Text.Wrap
        }
        AppText {
            objectName: "listEmpty"
            Layout.fillWidth: true
            visible: card.controller.canSaveLocally && card.controller.listState === "empty"
            text: "لا توجد نسخ لهذا الراوتر بعد"
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }

        Repeater {
            objectName: "backupRows"
            model: card.controller.canSaveLocally ? card.controller.backups : null
            RowLayout {
                id: row
                objectName: "backupRow"
                required property int index
                required property string title
                required property string subtitle
                required property bool isUsers
                Layout.fillWidth: true
                spacing: 4
                Icon { name: row.isUsers ? "people" : "settings"; size: 22; color: Theme.onSurfaceVariant }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    AppText { Layout.fillWidth: true; text: row.title; textStyle: Theme.titleSmall }
                    AppText {
                        Layout.fillWidth: true
                        text: row.subtitle
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
                Button {
                    objectName: "restoreRowButton"
                    visible: row.isUsers
                    flat: true
                    text: "استعادة"
                    enabled: !card.controller.busy
                    onClicked: card.controller.restoreBackup(row.index)
                }
                ToolButton {
                    id: menuButton
                    objectName: "rowMenuButton"
                    iconName: "more_vert"
                    enabled: !card.controller.busy
                    ToolTip.visible: hovered
                    ToolTip.text: "خيارات"
                    Accessible.name: "خيارات"
                    onClicked: rowMenu.popup(menuButton, 0, menuButton.height)
                }
                Menu {
                    id: rowMenu
                    objectName: "rowMenu"
                    MenuItem {
                        objectName: "shareItem"
                        text: "مشاركة"
                        enabled: !card.controller.busy
                        onTriggered: card.controller.shareBackup(row.index)
                    }
                    MenuItem {
                        objectName: "saveItem"
                        text: "حفظ نسخة"
                        enabled: !card.controller.busy
                        onTriggered: card.controller.saveBackup(row.index)
                    }
                    MenuItem {
                        objectName: "deleteItem"
                        text: "حذف"
                        enabled: !card.controller.busy
                        onTriggered: card.controller.requestDelete(row.index)
                    }
                }
            }
        }

        Button {
            objectName: "restoreFileButton"
            Layout.alignment: Qt.AlignLeft
            flat: true
            text: "استعادة مستخدمين من ملف"
            iconName: "upload_file"
            enabled: !card.controller.busy
            onClicked: card.screen.pickFile()
        }
    }
}
