import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account

// The inbox of the administration's messages: opening one shows it in full and marks it read.
Page {
    id: screen
    objectName: "messagesScreen"
    readonly property alias controller: inbox
    readonly property color brand: "#184D93"

    function close() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
    }

    MessagesController {
        id: inbox
        onMessageOpened: function(title, body) {
            const dialog = messageDialog.createObject(screen, { title: title, body: body })
            dialog.closed.connect(function() { dialog.destroy() })
            dialog.open()
        }
    }

    Keys.onEscapePressed: screen.close()
    Keys.onBackPressed: screen.close()

    header: GradientHeader {
        compact: true
        title: "الرسائل"
        subtitle: inbox.subtitle
        iconName: "forum"
        actions: [
            HeaderIconButton {
                objectName: "markAllRead"
                visible: inbox.unreadCount > 0
                iconName: "done_all"
                tooltip: "تعليم الكل كمقروء"
                pressAction: function() { inbox.markAllRead() }
            },
            Item { width: 6; height: 1; visible: inbox.unreadCount > 0 },
            HeaderIconButton {
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { screen.close() }
            }
        ]
    }
    background: Rectangle { color: Theme.surface }

    BusyIndicator {
        anchors.centerIn: parent
        visible: inbox.status === "loading"
        running: visible
    }
    EmptyState {
        objectName: "messagesFailed"
        anchors.fill: parent
        visible: inbox.status === "failed"
        iconName: "cloud_off"
        title: "تعذر تحميل الرسائل"
        subtitle: inbox.errorText
    }
    EmptyState {
        objectName: "messagesEmpty"
        anchors.fill: parent
        visible: inbox.status === "empty"
        iconName: "mark_email_read"
        title: "لا توجد رسائل"
        subtitle: "ستصلك هنا رسائل الإدارة والعروض والتنبيهات"
    }

    Flickable {
        objectName: "messageList"
        anchors.fill: parent
        visible: inbox.status === "list"
        contentHeight: grid.implicitHeight + 16 + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }

        GridLayout {
            id: grid
            x: 16
            y: 16
            width: parent.width - 32
            columns: Math.max(1, Kit.wideColumnCount(width, inbox.messages.rowCount()))
            columnSpacing: 12
            rowSpacing: 12
            Repeater {
                model: inbox.messages
                FadeSlideIn {
                    id: entry
                    required property int index
                    required property string title
                    required property string body
                    required property string timeText
                    required property bool read
                    required property bool broadcast
                    readonly property color accent: read ? Theme.onSurfaceVariant : screen.brand
                    objectName: "messageCard"
                    index: entry.index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 300
                    Layout.alignment: Qt.AlignTop
                    implicitHeight: card.implicitHeight
                    Card {
                        id: card
                        width: parent.width
                        padding: 14
                        implicitHeight: row.implicitHeight + 28
                        RowLayout {
                            id: row
                            width: parent.width
                            spacing: 12
                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                implicitWidth: 40
                                implicitHeight: 40
                                radius: 12
                                color: Theme.alpha(entry.accent, 0.14)
                                Icon {
                                    anchors.centerIn: parent
                                    name: entry.broadcast ? "campaign" : "mail"
                                    size: 22
                                    color: Theme.readableAccent(entry.accent)
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 4
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 8
                                    AppText {
                                        Layout.fillWidth: true
                                        text: entry.title
                                        textFormat: Text.PlainText
                                        textStyle: Theme.textStyle(14, 1.3, entry.read ? 600 : 700)
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                    Rectangle {
                                        objectName: "unreadDot"
                                        visible: !entry.read
                                        implicitWidth: 9
                                        implicitHeight: 9
                                        radius: 4.5
                                        color: Theme.danger()
                                    }
                                }
                                AppText {
                                    Layout.fillWidth: true
                                    text: entry.body
                                    textFormat: Text.PlainText
                                    textStyle: Theme.bodySmall
                                    elide: Text.ElideRight
                                    maximumLineCount: 2
                                    wrapMode: Text.Wrap
                                }
                                AppText {
                                    text: entry.timeText
                                    textStyle: Theme.labelSmall
                                    color: Theme.onSurfaceVariant
                                }
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: inbox.open(entry.index)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: messageDialog
        Dialog {
            id: shown
            property string body
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            width: Math.min(parent ? parent.width - 48 : 520, 520)
            contentItem: Flickable {
                LayoutMirroring.enabled: true
                LayoutMirroring.childrenInherit: true
                implicitHeight: Math.min(bodyText.implicitHeight, 420)
                contentHeight: bodyText.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                TextEdit {
                    id: bodyText
                    objectName: "messageBody"
                    width: parent.width
                    text: shown.body
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Theme.onSurface
                    font: Theme.bodyMedium.font
                }
            }
            footer: DialogButtonBox {
                LayoutMirroring.enabled: true
                Button { text: "حسناً"; onClicked: shown.close() }
            }
        }
    }
}
