import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// One session of the radar: avatar, name, device and address, chips; tapped it shows its details
// and actions. A swipe either way asks to disconnect it and a long press to reset its MAC cookie,
// both off while the emergency lock is on.
Item {
    id: tile
    property var tileData: ({})
    property var controller
    readonly property string key: tileData.key || ""
    readonly property bool locked: controller ? controller.locked : false
    readonly property color tone: tileData.suspect ? Theme.readableAccent("#B4802F") : Theme.readableAccent("#6492CE")
    property real offset: 0
    objectName: "userTile_" + key
    implicitHeight: body.implicitHeight

    Behavior on offset { enabled: !drag.active; NumberAnimation { duration: 220; easing.type: Easing.OutBack } }

    function swipe() { controller.disconnectSession(key) }
    function springBack() { offset = 0 }

    Connections {
        target: tile.controller
        function onSpringBack(sessionId) { if (sessionId === tile.key) tile.springBack() }
    }

    Rectangle {
        objectName: "swipeBackground"
        anchors.fill: body
        radius: 16
        visible: tile.offset !== 0
        color: Theme.error
        RowLayout {
            anchors.verticalCenter: parent.verticalCenter
            x: tile.offset > 0 ? 16 : parent.width - width - 16
            spacing: 6
            Icon { name: "logout"; size: 20; color: Theme.onError }
            AppText { text: "فصل"; color: Theme.onError; textStyle: Theme.labelLarge }
        }
    }

    Card {
        id: body
        x: tile.offset
        width: tile.width
        padding: 12
        implicitHeight: column.implicitHeight + 2 * padding

        DragHandler {
            id: drag
            enabled: !tile.locked
            target: null
            xAxis.enabled: true
            yAxis.enabled: false
            onTranslationChanged: if (active) tile.offset = translation.x
            onActiveChanged: {
                if (active) return
                if (Math.abs(tile.offset) > tile.width * 0.3) {
                    tile.offset = tile.offset > 0 ? tile.width * 0.3 : -tile.width * 0.3
                    tile.swipe()
                } else {
                    tile.springBack()
                }
            }
        }
        TapHandler {
            onTapped: tile.controller.toggleExpanded(tile.key)
            onLongPressed: if (!tile.locked) tile.controller.resetCookie(tile.key)
        }

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Item {
                    implicitWidth: 46
                    implicitHeight: 46
                    Rectangle {
                        anchors.fill: parent
                        radius: 23
                        gradient: Gradient {
                            GradientStop { position: 0; color: tile.tone }
                            GradientStop { position: 1; color: Theme.alpha(tile.tone, 0.65) }
                        }
                        AppText {
                            objectName: "avatarLetters"
                            anchors.centerIn: parent
                            text: tile.tileData.letters || "?"
                            color: "white"
                            textStyle: Theme.titleSmall
                            font.bold: true
                        }
                    }
                    Rectangle {
                        width: 18
                        height: 18
                        radius: 9
                        anchors.bottom: parent.bottom
                        anchors.right: parent.right
                        color: Theme.surface
                        Icon { anchors.centerIn: parent; name: tile.tileData.deviceIcon || "devices_other"; size: 12; color: tile.tone }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        AppText {
                            Layout.fillWidth: true
                            text: tile.tileData.user || ""
                            textStyle: Theme.titleSmall
                            font.bold: true
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        StatusPill {
                            objectName: "suspectPill"
                            visible: tile.tileData.suspect === true
                            text: "مشبوه"
                            iconName: "warning"
                            statusColor: "#B4802F"
                        }
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: tile.tileData.subtitle || ""
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Icon {
                    name: "expand_more"
                    size: 22
                    color: Theme.onSurfaceVariant
                    rotation: tile.tileData.expanded ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: 180 } }
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: tile.tileData.chips || []
                    delegate: StatusPill {
                        text: modelData.text
                        iconName: modelData.icon
                        statusColor: modelData.color === "" ? Theme.outline
                                     : modelData.color === "primary" ? Theme.primary : modelData.color
                    }
                }
            }
            ColumnLayout {
                objectName: "tileDetails"
                Layout.fillWidth: true
                visible: tile.tileData.expanded === true
                spacing: 4
                Repeater {
                    model: tile.tileData.expanded ? tile.tileData.details : []
                    delegate: AppText {
                        Layout.fillWidth: true
                        text: modelData.key + ": " + modelData.value
                        textStyle: Theme.bodySmall
                        wrapMode: Text.Wrap
                        // Latin values keep the start of the line (mirrored to the right).
                        horizontalAlignment: Text.AlignLeft
                    }
                }
                AppText {
                    Layout.fillWidth: true
                    visible: tile.tileData.suspect === true
                    text: "هذا الـ MAC ظهر بأكثر من اسم جهاز في DHCP — مؤشر محتمل لمشاركة الاتصال (ليس إثباتاً)."
                    textStyle: Theme.bodySmall
                    color: Theme.readableAccent("#B4802F")
                    wrapMode: Text.Wrap
                }
                Flow {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    spacing: 8
                    DangerButton {
                        objectName: "disconnectButton"
                        text: "فصل"
                        enabled: !tile.locked
                        onClicked: tile.controller.disconnectSession(tile.key)
                    }
                    Button {
                        objectName: "batchButton"
                        visible: tile.tileData.hasCard === true
                        text: "الدفعة"
                        onClicked: tile.controller.openBatch(tile.key)
                    }
                    Button {
                        objectName: "cookieButton"
                        text: "Reset MAC Cookie"
                        enabled: !tile.locked
                        onClicked: tile.controller.resetCookie(tile.key)
                    }
                    DangerButton {
                        objectName: "blockButton"
                        visible: tile.controller.macBlockOn
                        text: "حظر نهائي"
                        enabled: !tile.locked
                        onClicked: tile.controller.blockSession(tile.key)
                    }
                }
            }
        }
    }
}
