import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// A block list's states: a thin bar while it loads, the error with "إعادة", the empty text, or
// one dense row per entry with its remove button.
ColumnLayout {
    id: list
    property var controller
    property string rowIcon
    property string removeIcon
    property color accent
    property string emptyText
    spacing: 4

    ProgressBar {
        objectName: "listLoading"
        Layout.fillWidth: true
        visible: list.controller.listState === "loading"
        indeterminate: true
    }
    RowLayout {
        objectName: "listError"
        Layout.fillWidth: true
        visible: list.controller.listState === "error"
        AppText {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: list.controller.errorText
            color: Theme.error
            textStyle: Theme.bodySmall
        }
        Button {
            objectName: "listRetry"
            flat: true
            text: "إعادة"
            onClicked: list.controller.load()
        }
    }
    AppText {
        objectName: "listEmpty"
        Layout.fillWidth: true
        visible: list.controller.listState === "ready" && list.controller.rows.length === 0
        text: list.emptyText
        color: Theme.onSurfaceVariant
        textStyle: Theme.bodyMedium
    }
    Repeater {
        model: list.controller.listState === "ready" ? list.controller.rows : []
        delegate: RowLayout {
            objectName: "blockRow_" + modelData.key
            Layout.fillWidth: true
            spacing: 10
            Icon { name: list.rowIcon; size: 20; color: list.accent }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppText {
                    Layout.fillWidth: true
                    text: modelData.title
                    textStyle: Theme.bodyMedium
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                AppText {
                    Layout.fillWidth: true
                    visible: modelData.subtitle !== ""
                    text: modelData.subtitle
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            ToolButton {
                objectName: "removeButton"
                icon.name: list.removeIcon
                enabled: !list.controller.busy
                ToolTip.visible: hovered
                ToolTip.text: "رفع الحظر"
                onClicked: list.controller.remove(modelData.key)
                Icon { anchors.centerIn: parent; name: list.removeIcon; size: 20; color: Theme.onSurfaceVariant }
            }
        }
    }
}
