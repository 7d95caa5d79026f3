import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// Everything known about one hotspot user, on the router and in the vault, and the actions
// that apply to it. Opens at 75 % of the window and is pulled up to 95 %; replies the key of
// the chosen action, nothing when dismissed.
Drawer {
    id: sheet
    objectName: "userDetailsSheet"
    property var reply
    property var details: ({})
    property string chosen: ""
    property bool expanded: false
    readonly property real windowHeight: parent ? parent.height : 800

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: windowHeight * (expanded ? 0.95 : 0.75)
    Behavior on height { enabled: !Theme.reduceMotion; NumberAnimation { duration: 180 } }
    onClosed: reply.give(chosen)

    function pick(key) { chosen = key; close() }

    component Rows: ColumnLayout {
        id: rowsColumn
        property var rows: []
        spacing: 6
        Repeater {
            model: rowsColumn.rows
            RowLayout {
                required property var modelData
                Layout.fillWidth: true
                spacing: 12
                AppText {
                    Layout.preferredWidth: 120
                    Layout.alignment: Qt.AlignTop
                    text: modelData.label
                    textStyle: Theme.bodySmall
                    color: Theme.outline
                }
                TextEdit {
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: modelData.value
                    color: Theme.onSurface
                    font.pixelSize: 13
                    // The reading start: mirrored to the right in Arabic.
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }
    }

    contentItem: Flickable {
        id: flick
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        contentHeight: body.implicitHeight + 24
        clip: true
        onContentYChanged: if (contentY > 24) sheet.expanded = true
        ColumnLayout {
            id: body
            x: 20
            width: parent.width - 40
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Text {
                    objectName: "detailsName"
                    Layout.fillWidth: true
                    // The layout gives whole pixels: a fractional width would elide the name.
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: sheet.details.name || ""
                    font.family: "monospace"
                    font.bold: true
                    font.pixelSize: 20
                    color: Theme.onSurface
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    LayoutMirroring.enabled: false
                }
                StatusPill { text: sheet.details.stateLabel || ""; statusColor: sheet.details.stateColor || Theme.primary }
                Item { Layout.fillWidth: true }
            }

            SectionCard {
                Layout.fillWidth: true
                title: "على الراوتر"
                iconName: "router"
                Rows { width: parent.width; rows: sheet.details.routerRows || [] }
            }

            SectionCard {
                objectName: "vaultSection"
                Layout.fillWidth: true
                title: "في المخزن"
                iconName: "inventory_2"
                trailing: sheet.details.hasCard ? openBatch : null
                ColumnLayout {
                    width: parent.width
                    AppText {
                        objectName: "notInVault"
                        visible: !sheet.details.hasCard
                        text: "غير موجود في المخزن"
                        textStyle: Theme.bodyMedium
                        color: Theme.onSurfaceVariant
                    }
                    Rows { Layout.fillWidth: true; visible: sheet.details.hasCard === true; rows: sheet.details.vaultRows || [] }
                }
            }

            StatusPill {
                objectName: "lockedPill"
                visible: (sheet.details.lockedPill || "") !== ""
                text: sheet.details.lockedPill || ""
                statusColor: Theme.error
                iconName: "lock"
            }
            StatusPill {
                objectName: "deletedPill"
                visible: (sheet.details.deletedPill || "") !== ""
                text: sheet.details.deletedPill || ""
                statusColor: Theme.error
                iconName: "delete"
            }

            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: sheet.details.chips || []
                    AppChip {
                        required property var modelData
                        objectName: "action_" + modelData.key
                        label: modelData.label
                        enabled: modelData.enabled
                        iconName: ({ edit: "tune", enable: "check_circle", disable: "block", disconnect: "link_off",
                                     reset: "restore", profile: "swap_horiz", extend: "update", cookie: "cookie",
                                     share: "share", "import": "move_to_inbox", "delete": "delete" })[modelData.key]
                        labelColor: !modelData.enabled ? Theme.faded : modelData.danger ? Theme.error : Theme.onSurface
                        tapAction: function() { if (modelData.enabled) sheet.pick(modelData.key) }
                    }
                }
            }
        }
    }

    Button {
        id: openBatch
        objectName: "openBatch"
        visible: sheet.details.hasCard === true
        kind: "text"
        text: "فتح الدفعة"
        onClicked: sheet.pick("batch")
    }
}
