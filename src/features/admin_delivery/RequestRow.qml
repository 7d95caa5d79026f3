import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// One of the client's card requests: its status pill, the count with its details, and for a
// pending request the withdraw button (disabled without an action).
RowLayout {
    id: row
    objectName: "requestRow"
    required property var request
    property var withdrawAction: null
    property bool busy: false
    readonly property var statusColors: [Theme.warning(), Theme.success(), Theme.danger()]

    spacing: 8
    StatusPill {
        text: row.request.label
        statusColor: row.statusColors[row.request.status] || Theme.warning()
    }
    AppText {
        objectName: "requestText"
        Layout.fillWidth: true
        text: row.request.text
        textFormat: Text.PlainText
        textStyle: Theme.bodySmall
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Button {
        objectName: "withdrawRequest"
        visible: row.request.pending
        kind: "text"
        text: "سحب"
        enabled: typeof row.withdrawAction === "function" && !row.busy
        onClicked: row.withdrawAction(row.request.id)
    }
}
