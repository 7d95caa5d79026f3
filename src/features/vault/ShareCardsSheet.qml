import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Vault

// The cards' messages with copy and share, and the choice to record the available ones as sold
// first. Takes the height it needs. Made for one use by showShareCardsSheet.
Drawer {
    id: sheet
    objectName: "shareCardsSheet"
    readonly property alias controller: share
    readonly property real windowHeight: parent ? parent.height : 800

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: Math.min(windowHeight * 0.95, body.implicitHeight + topPadding + 24)
    onClosed: share.markClosed()

    ShareCardsController {
        id: share
        objectName: "controller"
        onFinished: sheet.close()
    }

    contentItem: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        ColumnLayout {
            id: body
            x: 20
            width: parent.width - 40
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                IconBox { iconName: "share" }
                AppText {
                    objectName: "shareTitle"
                    text: share.title
                    textStyle: Theme.titleMedium
                }
                StatusPill {
                    objectName: "noNetworkName"
                    visible: share.noNetworkName
                    text: "بلا اسم شبكة"
                    statusColor: Theme.outline
                    HoverHandler { id: pillHover }
                    ToolTip.visible: pillHover.hovered
                    ToolTip.text: "أضف اسم الشبكة وهاتف الدعم من الإعدادات ليظهرا في الرسالة"
                }
                Item { Layout.fillWidth: true }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: Math.min(sheet.windowHeight * 0.4, messageText.implicitHeight + 24)
                radius: 14
                color: Theme.surfaceContainerHighest
                Flickable {
                    id: messageFlick
                    anchors.fill: parent
                    anchors.margins: 12
                    contentHeight: messageText.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollIndicator.vertical: ScrollIndicator { }
                    TextEdit {
                        id: messageText
                        objectName: "shareText"
                        width: messageFlick.width
                        text: share.text
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        color: Theme.onSurface
                        selectionColor: Theme.alpha(Theme.primary, 0.3)
                        font.pixelSize: 13
                    }
                }
            }

            CheckBox {
                objectName: "sellFirst"
                Layout.fillWidth: true
                text: "تسجيل الكروت كمباعة"
                checked: share.sellChecked
                enabled: share.sellEnabled
                onToggled: {
                    share.sellFirst = checked
                    checked = Qt.binding(function() { return share.sellChecked })
                }
            }
            AppText {
                objectName: "sellSubtitle"
                Layout.fillWidth: true
                Layout.topMargin: -10
                Layout.leftMargin: 36
                text: share.sellSubtitle
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Button {
                    objectName: "copyButton"
                    kind: "outlined"
                    iconName: "content_copy"
                    text: "نسخ"
                    enabled: !share.busy
                    onClicked: share.copy()
                }
                Button {
                    objectName: "shareButton"
                    Layout.fillWidth: true
                    iconName: share.busy ? "" : "share"
                    text: "مشاركة"
                    enabled: !share.busy
                    onClicked: share.share()
                    BusyIndicator {
                        visible: share.busy
                        running: visible
                        width: 18; height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                    }
                }
            }
        }

        SnackHost { }
    }
}
