import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit
import Tavix.AuditLog

// The latest 100 records of the audit trail, newest first; rows are not tappable.
Page {
    id: screen
    signal closeRequested()
    function close() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
        else closeRequested()
    }

    AuditLogController { id: audit }

    header: GradientHeader {
        compact: true
        title: "سجل التدقيق"
        iconName: "history"
        actions: [
            HeaderIconButton { iconName: "arrow_back"; tooltip: "رجوع"; pressAction: function() { screen.close() } }
        ]
    }

    SkeletonList {
        objectName: "auditLoading"
        anchors.fill: parent
        visible: audit.status === "loading"
        rowCount: 8
        rowHeight: 60
    }

    ScrollableError {
        objectName: "auditError"
        anchors.fill: parent
        visible: audit.status === "error"
        title: "تعذر تحميل السجل"
        message: audit.errorText
        details: audit.errorDetails
        onRetry: function() { audit.reload() }
    }

    EmptyState {
        objectName: "auditEmpty"
        anchors.fill: parent
        visible: audit.status === "empty"
        iconName: "history"
        title: "لا عمليات بعد"
    }

    ListView {
        id: list
        objectName: "auditList"
        anchors.fill: parent
        visible: audit.status === "ready"
        topMargin: 8
        bottomMargin: 24
        model: audit.model
        delegate: FadeSlideIn {
            index: model.index
            width: list.width
            implicitHeight: row.implicitHeight + divider.height
            Column {
                id: row
                x: 16
                width: parent.width - 32
                topPadding: 8
                bottomPadding: 8
                spacing: 2
                AppText {
                    width: parent.width
                    text: model.title
                    horizontalAlignment: Text.AlignLeft
                    textStyle: Theme.textStyle(13.5, 1.35, 600)
                    maximumLineCount: 2
                }
                AppText {
                    width: parent.width
                    text: model.subtitle
                    horizontalAlignment: Text.AlignLeft
                    textStyle: Theme.textStyle(11.5, 1.4)
                    color: Theme.onSurfaceVariant
                    maximumLineCount: model.lines === 3 ? 4 : 2
                }
            }
            Divider {
                id: divider
                anchors.bottom: parent.bottom
                x: 16
                width: parent.width - 32
                visible: model.index < list.count - 1
            }
        }
    }
}
