import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The placeholder for an empty result or a message: a compact row below 170 pixels of height,
// else a centred column that fades in.
Item {
    id: empty
    property string iconName: "inbox"
    property string title
    property string subtitle: ""
    property Item action: null
    // The height the placeholder has to itself; unbounded counts as full.
    property real availableHeight: height > 0 ? height : Infinity
    readonly property bool compact: Kit.emptyStateCompact(availableHeight)

    // The natural size is that of the full form; the compact row serves smaller spaces.
    implicitWidth: fullColumn.implicitWidth + 48
    implicitHeight: fullColumn.implicitHeight + 36

    RowLayout {
        id: compactRow
        objectName: "emptyCompact"
        visible: empty.compact
        anchors.centerIn: parent
        width: Math.min(implicitWidth, empty.width - 24)
        spacing: 10
        Rectangle {
            implicitWidth: 34
            implicitHeight: 34
            radius: 17
            color: Theme.alpha(Theme.primary, 0.09)
            Icon {
                anchors.centerIn: parent
                name: empty.iconName
                size: 18
                color: Theme.alpha(Theme.primary, 0.75)
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            AppText {
                Layout.fillWidth: true
                text: empty.title
                textStyle: Theme.titleSmall
                maximumLineCount: 2
            }
            AppText {
                Layout.fillWidth: true
                visible: empty.subtitle !== ""
                text: empty.subtitle
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
                maximumLineCount: 2
            }
        }
        Item {
            visible: empty.compact && empty.action !== null
            Layout.leftMargin: 8
            implicitWidth: empty.action ? empty.action.implicitWidth : 0
            implicitHeight: empty.action ? empty.action.implicitHeight : 0
            children: empty.compact && empty.action ? [empty.action] : []
        }
    }

    FadeSlideIn {
        objectName: "emptyFull"
        visible: !empty.compact
        anchors.centerIn: parent
        width: Math.min(fullColumn.implicitWidth, empty.width - 48)
        height: fullColumn.implicitHeight
        index: 0
        ColumnLayout {
            id: fullColumn
            width: parent.width
            spacing: 0
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 72
                implicitHeight: 72
                radius: 36
                color: Theme.alpha(Theme.primary, 0.08)
                Icon {
                    anchors.centerIn: parent
                    name: empty.iconName
                    size: 40
                    color: Theme.alpha(Theme.primary, 0.72)
                }
            }
            AppText {
                Layout.fillWidth: true
                Layout.topMargin: 12
                horizontalAlignment: Text.AlignHCenter
                text: empty.title
                textStyle: Theme.titleMedium
            }
            AppText {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: empty.subtitle !== ""
                horizontalAlignment: Text.AlignHCenter
                text: empty.subtitle
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            Item {
                visible: !empty.compact && empty.action !== null
                Layout.topMargin: 16
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: empty.action ? empty.action.implicitWidth : 0
                implicitHeight: empty.action ? empty.action.implicitHeight : 0
                children: !empty.compact && empty.action ? [empty.action] : []
            }
        }
    }
}
