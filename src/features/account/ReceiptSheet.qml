import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account

// The receipt of a finished operation: the card, shared as a picture, and WhatsApp to the
// person it is for when the receipt has a phone.
Drawer {
    id: sheet
    objectName: "receiptSheet"
    property alias receipt: receiptState.receipt
    readonly property alias controller: receiptState
    readonly property color blue: "#0D47A1"

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: Math.min(body.implicitHeight + 40, parent ? parent.height * 0.95 : 900)
    onClosed: receiptState.reportClosed()

    ReceiptSheetController {
        id: receiptState
        card: receiptCard
    }

    contentItem: ColumnLayout {
        id: body
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 14

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: receiptCard.height
            contentHeight: receiptCard.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            // The card is drawn the same in light and dark: it is what the picture shows.
            Rectangle {
                id: receiptCard
                objectName: "receiptCard"
                width: 360
                height: cardColumn.implicitHeight
                anchors.horizontalCenter: parent.horizontalCenter
                radius: 22
                color: "white"
                clip: true

                ColumnLayout {
                    id: cardColumn
                    width: parent.width
                    spacing: 0

                    // Header band.
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: header.implicitHeight + 36
                        radius: 22
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#1E5CAD" }
                            GradientStop { position: 1; color: "#0D47A1" }
                        }
                        // Square bottom corners under the rounded top.
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 22
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: "#1E5CAD" }
                                GradientStop { position: 1; color: "#0D47A1" }
                            }
                        }
                        ColumnLayout {
                            id: header
                            anchors.centerIn: parent
                            width: parent.width - 32
                            spacing: 6
                            Rectangle {
                                Layout.alignment: Qt.AlignHCenter
                                implicitWidth: 52
                                implicitHeight: 52
                                radius: 26
                                color: Qt.rgba(1, 1, 1, 0.18)
                                border.width: 2
                                border.color: "white"
                                Icon { anchors.centerIn: parent; name: "check"; size: 30; color: "white" }
                            }
                            AppText {
                                objectName: "receiptTitle"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                text: receiptState.title
                                textFormat: Text.PlainText
                                textStyle: Theme.textStyle(19, 1.3, 900, "white")
                            }
                            AppText {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                text: "تطبيق تافكس برو"
                                textStyle: Theme.textStyle(11, 1.3, 0, Qt.rgba(1, 1, 1, 0.7))
                            }
                            AppText {
                                objectName: "receiptReference"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                LayoutMirroring.enabled: false
                                text: receiptState.reference
                                textFormat: Text.PlainText
                                textStyle: Theme.textStyle(11, 1.3, 700, Qt.rgba(1, 1, 1, 0.7))
                            }
                        }
                    }

                    // Subject band.
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.margins: 16
                        spacing: 12
                        Rectangle {
                            implicitWidth: 40
                            implicitHeight: 40
                            radius: 20
                            color: "#E3F2FD"
                            Text {
                                objectName: "receiptAvatar"
                                anchors.centerIn: parent
                                text: receiptState.avatar
                                font: Theme.textStyle(16, 1.2, 700).font
                                color: sheet.blue
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignLeft
                                text: receiptState.subject
                                textFormat: Text.PlainText
                                font: Theme.textStyle(15, 1.3, 700).font
                                color: "#1A1C1E"
                                elide: Text.ElideRight
                            }
                            Text {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignLeft
                                text: receiptState.operation
                                textFormat: Text.PlainText
                                font: Theme.textStyle(13, 1.3, 700).font
                                color: sheet.blue
                            }
                        }
                    }

                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: "#E0E3E8" }

                    // Detail lines, the date and time last.
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 8
                        Layout.bottomMargin: 8
                        spacing: 0
                        Repeater {
                            model: receiptState.lines
                            RowLayout {
                                required property var modelData
                                Layout.fillWidth: true
                                Layout.topMargin: 8
                                Layout.bottomMargin: 8
                                spacing: 12
                                Text {
                                    Layout.alignment: Qt.AlignTop
                                    text: modelData.label
                                    textFormat: Text.PlainText
                                    font: Theme.textStyle(13, 1.35).font
                                    color: "#6B7280"
                                }
                                Text {
                                    Layout.fillWidth: true
                                    // At the end of the row (mirrored to the left).
                                    horizontalAlignment: Text.AlignRight
                                    text: modelData.value
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font: Theme.textStyle(13, 1.35, 700).font
                                    color: "#1A1C1E"
                                }
                            }
                        }
                    }

                    // Footer band: rounded like the card at the bottom, square at the top.
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: footer.implicitHeight + 24
                        radius: receiptCard.radius
                        color: "#EEF5FF"
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            height: Math.min(parent.radius, parent.height / 2)
                            color: parent.color
                        }
                        ColumnLayout {
                            id: footer
                            anchors.centerIn: parent
                            width: parent.width - 32
                            spacing: 4
                            Text {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                text: "إيصال آليّ من تطبيق تافكس برو — احتفظ به"
                                font: Theme.textStyle(12, 1.3, 700).font
                                color: sheet.blue
                            }
                            Text {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                LayoutMirroring.enabled: false
                                text: receiptState.footerContact
                                font: Theme.textStyle(11, 1.3).font
                                color: "#6B7280"
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 14
            spacing: 10
            Button {
                objectName: "shareReceipt"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "share"
                text: receiptState.busy ? "جارٍ…" : "مشاركة الإيصال"
                enabled: !receiptState.busy
                onClicked: receiptState.share()
            }
            Button {
                objectName: "whatsappReceipt"
                visible: receiptState.whatsappShown
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                kind: "outlined"
                iconName: "chat"
                accent: "#25D366"
                text: "واتساب"
                onClicked: receiptState.whatsapp()
            }
        }
    }
}
