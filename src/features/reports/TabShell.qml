import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The frame of every reports tab: a list that can always be pulled down to refresh, with the
// header (the chips) in every state, then the loading placeholder, the error card with its
// retry, or the tab's sections. While a value reloads the previous sections stay.
Flickable {
    id: shell
    // "loading", "error" or "data".
    property string phase: "loading"
    property string errorText: "تعذّر تحميل التقرير"
    property string errorMessage: ""
    property bool refreshing: false
    property Item header: null
    default property alias sections: sectionColumn.data
    signal refresh()

    readonly property var padding: Kit.screenPadding()
    clip: true
    flickableDirection: Flickable.VerticalFlick
    contentWidth: width
    contentHeight: column.implicitHeight + padding.top + padding.bottom

    PullToRefresh {
        target: shell
        refreshing: shell.refreshing
        onRefresh: shell.refresh()
    }

    ColumnLayout {
        id: column
        x: shell.padding.left
        y: shell.padding.top
        width: shell.width - shell.padding.left - shell.padding.right
        spacing: 12

        Item {
            Layout.fillWidth: true
            implicitHeight: shell.header ? shell.header.implicitHeight : 0
            children: shell.header ? [shell.header] : []
        }
        SkeletonList {
            objectName: "reportLoading"
            Layout.fillWidth: true
            Layout.preferredHeight: 360
            visible: shell.phase === "loading"
            interactive: false
            header: true
            rowCount: 3
            rowHeight: 78
        }
        ErrorCard {
            objectName: "reportError"
            Layout.fillWidth: true
            visible: shell.phase === "error"
            title: shell.errorText
            message: shell.errorMessage
            onRetry: function() { shell.refresh() }
        }
        ColumnLayout {
            id: sectionColumn
            objectName: "reportSections"
            Layout.fillWidth: true
            visible: shell.phase === "data"
            spacing: 12
        }
    }
}
