import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.RouterScripts.Screen

// The router log lines of the card scripts: a summary, and the entries newest first behind a
// collapsed section.
SectionCard {
    id: card
    required property RouterScriptsController controller
    objectName: "logsCard"
    title: "سجل الراوتر"
    iconName: "receipt_long"
    trailing: Button {
        objectName: "logsRefresh"
        kind: "text"
        iconName: "refresh"
        ToolTip.visible: hovered
        ToolTip.text: "تحديث"
        onClicked: card.controller.reloadLogs()
    }

    ColumnLayout {
        width: parent.width
        spacing: 8
        ProgressBar {
            objectName: "logsLoading"
            Layout.fillWidth: true
            visible: card.controller.logsLoading
            indeterminate: true
        }
        ErrorCard {
            objectName: "logsError"
            Layout.fillWidth: true
            visible: card.controller.logsError !== ""
            dense: true
            title: "تعذر قراءة السجل"
            message: card.controller.logsError
            onRetry: function() { card.controller.reloadLogs() }
        }
        AppText {
            objectName: "logsSummary"
            Layout.fillWidth: true
            visible: card.controller.logsSummary !== ""
            text: card.controller.logsSummary
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
        ExpansionTile {
            objectName: "logsText"
            Layout.fillWidth: true
            visible: card.controller.logLines.length > 0
            title: "عرض النص"
            Column {
                width: parent.width
                spacing: 4
                Repeater {
                    model: card.controller.logLines
                    LogLine {
                        required property var modelData
                        width: parent.width
                        time: modelData.time
                        message: modelData.message
                    }
                }
            }
        }
    }
}
