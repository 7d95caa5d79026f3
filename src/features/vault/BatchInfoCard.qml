import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The information card of a batch: the unsynced banner, the pills, the key facts and the
// collapsed audit history.
ColumnLayout {
    id: info
    required property var details
    signal syncRequested()
    spacing: 10

    Rectangle {
        objectName: "unsyncedBanner"
        visible: info.details.bannerText !== ""
        Layout.fillWidth: true
        implicitHeight: bannerRow.implicitHeight + 20
        radius: 14
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#8A3030" }
            GradientStop { position: 1; color: "#BE6259" }
        }
        RowLayout {
            id: bannerRow
            x: 12
            width: parent.width - 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Icon { name: "cloud_off"; size: 20; color: "white" }
            AppText {
                Layout.fillWidth: true
                text: info.details.bannerText
                textStyle: Theme.textStyle(12.5, 1.35, 600, "white")
            }
            Button {
                objectName: "bannerSync"
                kind: "outlined"
                accent: "white"
                text: "مزامنة"
                onClicked: info.syncRequested()
            }
        }
    }

    SectionCard {
        Layout.fillWidth: true
        title: "بيانات الدفعة"
        iconName: "info_outline"
        // The pill's text is bounded by its holder's width: the holder's width is set from the
        // text itself, never from the pill, so the two do not chase each other.
        trailing: Item {
            implicitWidth: syncText.width + 80
            implicitHeight: 26
            TextMetrics {
                id: syncText
                text: info.details.syncPill.text
                font: Theme.textStyle(11.5, 1.25, 700).font
            }
            StatusPill {
                objectName: "syncPill"
                anchors.centerIn: parent
                text: info.details.syncPill.text
                statusColor: info.details.syncPill.color
                iconName: info.details.syncPill.icon
            }
        }
        Column {
            // Widths come from the card's own width, never from what they hold.
            width: info.width - 32
            spacing: 10
            Flow {
                objectName: "infoPills"
                width: parent.width
                spacing: 6
                Repeater {
                    model: info.details.infoPills
                    StatusPill {
                        required property var modelData
                        text: modelData.text
                        statusColor: modelData.color
                        iconName: modelData.icon
                        HoverHandler { id: pillHover; enabled: modelData.tooltip !== "" }
                        ToolTip.visible: pillHover.hovered && modelData.tooltip !== ""
                        ToolTip.text: modelData.tooltip
                    }
                }
            }
            Flow {
                objectName: "facts"
                width: parent.width
                spacing: 14
                Repeater {
                    model: info.details.facts
                    Row {
                        required property var modelData
                        spacing: 0
                        AppText { text: modelData.label + ": "; textStyle: Theme.bodySmall; color: Theme.outline }
                        AppText { text: modelData.value; textStyle: Theme.textStyle(12.5, 1.35, 600, Theme.onSurface) }
                    }
                }
            }
            ExpansionTile {
                objectName: "auditHistory"
                visible: info.details.auditRows.length > 0
                width: parent.width
                title: info.details.auditTitle
                iconName: "history"
                Column {
                    width: info.width - 64
                    spacing: 6
                    Repeater {
                        model: info.details.auditRows
                        RowLayout {
                            required property var modelData
                            width: info.width - 64
                            spacing: 8
                            IconBox { iconName: "bolt"; iconSize: 14; inset: 5 }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 1
                                AppText { Layout.fillWidth: true; text: modelData.title; textStyle: Theme.titleSmall }
                                AppText {
                                    Layout.fillWidth: true
                                    text: modelData.subtitle
                                    textStyle: Theme.bodySmall
                                    color: Theme.onSurfaceVariant
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
