import QtQuick
import QtQuick.Layouts
import Tavix.Theme

// A card with a header row (icon box, title, optional subtitle, optional trailing control), a
// divider, and the body.
Card {
    id: section
    property string title
    property string subtitle: ""
    property string iconName: "info"
    property color accentColor: Theme.primary
    property Item trailing: null
    default property alias body: bodyHolder.data
    readonly property color accent: Theme.readableAccent(accentColor)
    padding: 16

    implicitHeight: column.implicitHeight + 2 * padding
    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            IconBox {
                iconName: section.iconName
                accent: section.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppText {
                    Layout.fillWidth: true
                    text: section.title
                    textStyle: Theme.titleMedium
                }
                AppText {
                    Layout.fillWidth: true
                    visible: section.subtitle !== ""
                    text: section.subtitle
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                }
            }
            Item {
                visible: section.trailing !== null
                Layout.leftMargin: 8
                implicitWidth: section.trailing ? section.trailing.implicitWidth : 0
                implicitHeight: section.trailing ? section.trailing.implicitHeight : 0
                children: section.trailing ? [section.trailing] : []
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 12
            implicitHeight: 1
            color: Theme.alpha(Theme.outlineVariant, 0.5)
        }
        Item {
            id: bodyHolder
            Layout.fillWidth: true
            implicitHeight: childrenRect.height
        }
    }
}
