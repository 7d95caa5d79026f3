import QtQuick
import QtQuick.Controls
import Tavix.UiKit

// Opens the dialogs a tab's controller asks for and hands their answers back. Each dialog is
// made for one question and destroyed once closed.
Item {
    id: host
    required property var controller

    Component { id: confirmDialog; ConfirmDialog { } }
    Component { id: promptDialog; PromptTextDialog { } }
    Component { id: messageDialog; MessageDialog { } }
    Component { id: roleDialog; RoleDialog { } }
    Component { id: deleteDialog; DeleteUserDialog { } }
    Component { id: keyExportDialog; AdminKeyExportDialog { } }
    Component { id: keyImportDialog; AdminKeyImportDialog { } }

    Connections {
        target: host.controller
        function onDialogRequested(kind, args) {
            let dialog = null
            if (kind === "confirm") {
                dialog = confirmDialog.createObject(host, { title: args.title, text: args.text,
                                                            actionLabel: args.actionLabel, danger: args.danger })
            } else if (kind === "prompt") {
                dialog = promptDialog.createObject(host, { title: args.title, label: args.label,
                                                           actionLabel: args.actionLabel, text: args.text })
            } else if (kind === "message") {
                dialog = messageDialog.createObject(host, { title: args.title })
            } else if (kind === "role") {
                dialog = roleDialog.createObject(host, { title: args.title, options: args.options })
            } else if (kind === "keyExport") {
                dialog = keyExportDialog.createObject(host, { keyText: args.text })
            } else if (kind === "keyImport") {
                dialog = keyImportDialog.createObject(host, { })
            } else if (kind === "delete") {
                dialog = deleteDialog.createObject(host, { text: args.text, disableInstead: args.disableInstead })
            }
            if (!dialog) {
                host.controller.answer(undefined)
                return
            }
            dialog.answered.connect(function(value) { host.controller.answer(value) })
            dialog.closed.connect(dialog.destroy)
            dialog.open()
        }
    }
}
