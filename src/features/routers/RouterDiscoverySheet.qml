import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Routers

// Looks for MikroTik routers on the local network and hands back the address of the one tapped.
// Made for one use: the opener destroys it once closed, which drops a search still running.
Drawer {
    id: sheet
    signal picked(string address)
    readonly property alias discovery: discovery

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: Math.min(body.implicitHeight + 48, (parent ? parent.height : 800) * 0.92)
    onAboutToShow: discovery.search()

    DiscoverySheetController { id: discovery }

    contentItem: Flickable {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        contentHeight: body.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: body
            x: 20
            y: 12
            width: parent.width - 40
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                AppText {
                    Layout.fillWidth: true
                    text: "البحث عن الراوتر"
                    textStyle: Theme.titleLarge
                }
                Button {
                    objectName: "searchAgain"
                    visible: !discovery.searching
                    flat: true
                    iconName: "refresh"
                    text: "بحث مجدداً"
                    onClicked: discovery.search()
                }
            }
            AppText {
                Layout.fillWidth: true
                text: "هاتفك يجب أن يكون متصلاً بشبكة الراوتر نفسها (واي فاي أو كابل)."
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            BusyIndicator {
                objectName: "searching"
                visible: discovery.searching
                running: visible
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                Layout.bottomMargin: 24
            }
            AppText {
                objectName: "emptyText"
                visible: discovery.empty
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                horizontalAlignment: Text.AlignHCenter
                text: "لم يُعثر على راوتر. تأكد من الاتصال بشبكته، أو اكتب العنوان بيدك (الافتراضي 192.168.88.1)."
                textStyle: Theme.bodyMedium
                color: Theme.onSurfaceVariant
            }
            Repeater {
                model: discovery.routers
                Card {
                    required property var modelData
                    Layout.fillWidth: true
                    padding: 12
                    RowLayout {
                        width: parent.width
                        spacing: 12
                        IconBox { iconName: "router" }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            AppText {
                                Layout.fillWidth: true
                                text: modelData.title
                                // The start of the line also for a Latin identity.
                                horizontalAlignment: Text.AlignLeft
                                textStyle: Theme.titleMedium
                                elide: Text.ElideRight
                            }
                            AppText {
                                Layout.fillWidth: true
                                text: modelData.subtitle
                                textStyle: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                                // Addresses and versions read left to right.
                                horizontalAlignment: Text.AlignRight
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                LayoutMirroring.enabled: false
                            }
                        }
                        Icon { name: "chevron_left"; size: 22; color: Theme.onSurfaceVariant }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            sheet.picked(modelData.address)
                            sheet.close()
                        }
                    }
                }
            }
        }
    }
}
