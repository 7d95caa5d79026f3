import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Routers

// The router switcher: the saved routers with the active one marked, the all-routers switch and
// the way to the routers screen.
Drawer {
    id: sheet
    objectName: "routerSwitcherSheet"
    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: Math.min(body.implicitHeight + 48, (parent ? parent.height : 800) * 0.75)
    Component.onCompleted: parent = Overlay.overlay

    RouterSwitcherController {
        id: switcher
        onCloseRequested: sheet.close()
    }

    contentItem: Flickable {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        contentHeight: body.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: body
            x: 16
            y: 4
            width: parent.width - 32
            spacing: 6

            AppText {
                Layout.fillWidth: true
                Layout.bottomMargin: 6
                text: "اختر الراوتر"
                textStyle: Theme.textStyle(16, 1.35, 700)
            }
            Repeater {
                model: switcher.routers
                Rectangle {
                    required property var modelData
                    objectName: "switcherTile"
                    Layout.fillWidth: true
                    implicitHeight: tile.implicitHeight + 20
                    radius: 14
                    color: modelData.active ? Theme.alpha(Theme.primary, 0.10) : "transparent"
                    RowLayout {
                        id: tile
                        x: 12
                        y: 10
                        width: parent.width - 24
                        spacing: 12
                        Icon {
                            name: modelData.active ? "radio_button_checked" : "radio_button_unchecked"
                            size: 22
                            color: modelData.active ? Theme.primary : Theme.onSurfaceVariant
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            // Mirrored with the layout: Latin names and addresses start on
                            // the reading side too.
                            AppText {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignLeft
                                text: modelData.name
                                textStyle: Theme.textStyle(14, 1.35, 700)
                                maximumLineCount: 1
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                            }
                            AppText {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignLeft
                                text: modelData.subtitle
                                textStyle: Theme.bodySmall
                                textFormat: Text.PlainText
                                color: Theme.onSurfaceVariant
                                maximumLineCount: 1
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: !switcher.busy
                        cursorShape: Qt.PointingHandCursor
                        onClicked: switcher.choose(modelData.id)
                    }
                }
            }
            Divider { Layout.fillWidth: true }
            Switch {
                objectName: "switcherShowAll"
                Layout.fillWidth: true
                text: "عرض بيانات كل الراوترات"
                checked: switcher.showAll
                onToggled: switcher.showAll = checked
            }
            ItemDelegate {
                objectName: "manageRouters"
                Layout.fillWidth: true
                text: "إدارة الراوترات"
                iconName: "settings"
                onClicked: {
                    sheet.close()
                    AppNavigator.push("qrc:/Tavix/Routers/RoutersScreen.qml")
                }
            }
        }
    }
}
