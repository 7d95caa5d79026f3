import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

// The list tile: radius 14, title 13.5/1.35/600, subtitle 11.5/1.4, icons in on-surface variant.
T.ItemDelegate {
    id: control
    property string subtitle: ""
    property string iconName: ""
    property string trailingIconName: ""

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
    padding: 10
    leftPadding: 14
    rightPadding: 14
    spacing: 12

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            width: parent.width
            spacing: control.spacing
            anchors.verticalCenter: parent.verticalCenter
            Icon {
                id: leading
                visible: control.iconName !== ""
                name: control.iconName
                size: 22
                color: Theme.onSurfaceVariant
                anchors.verticalCenter: parent.verticalCenter
            }
            // The icons are counted as the row counts them: by their own visibility, not the
            // tile's (a hidden tile counted otherwise grew by an icon's width on every pass).
            Column {
                width: row.width - (control.iconName !== "" ? leading.width + row.spacing : 0)
                       - (control.trailingIconName !== "" ? trailing.width + row.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
                AppText {
                    width: parent.width
                    text: control.text
                    horizontalAlignment: Text.AlignLeft
                    textStyle: Theme.textStyle(13.5, 1.35, 600)
                    color: control.enabled ? Theme.onSurface : Theme.faded
                    maximumLineCount: 2
                }
                AppText {
                    width: parent.width
                    visible: control.subtitle !== ""
                    text: control.subtitle
                    horizontalAlignment: Text.AlignLeft
                    textStyle: Theme.textStyle(11.5, 1.4)
                    color: Theme.onSurfaceVariant
                    maximumLineCount: 3
                }
            }
            Icon {
                id: trailing
                visible: control.trailingIconName !== ""
                name: control.trailingIconName
                size: 20
                color: Theme.onSurfaceVariant
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    background: Rectangle {
        radius: 14
        color: Theme.onSurface
        opacity: control.down ? 0.1 : control.hovered || control.highlighted ? 0.05 : 0
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.primary
    }
}
