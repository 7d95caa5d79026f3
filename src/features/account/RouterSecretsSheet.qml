import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account

// The router logins saved in one account: every password hidden until revealed, each reveal
// audited. Made for one opening: the opener destroys it once closed.
Drawer {
    id: sheet
    objectName: "routerSecretsSheet"
    property string title
    property alias uid: secrets.uid
    readonly property alias controller: secrets

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: Math.min(body.implicitHeight + 48, parent ? parent.height * 0.9 : 800)

    RouterSecretsController { id: secrets }

    contentItem: Flickable {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        contentHeight: body.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: body
            x: 20
            y: 8
            width: parent.width - 40
            spacing: 12
            AppText {
                Layout.fillWidth: true
                text: sheet.title
                textStyle: Theme.textStyle(17, 1.3, 700)
            }
            AppText {
                Layout.fillWidth: true
                text: "كلمات المرور التي ضبطتها «البرمجة من الصفر». لا تشاركها إلا مع من تثق به."
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            AppText {
                objectName: "secretsError"
                visible: secrets.errorText !== ""
                Layout.fillWidth: true
                text: secrets.errorText
                textStyle: Theme.bodyMedium
                color: Theme.error
            }
            BusyIndicator {
                visible: secrets.loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                Layout.bottomMargin: 16
            }
            AppText {
                objectName: "secretsEmpty"
                visible: secrets.empty
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                horizontalAlignment: Text.AlignHCenter
                text: "لا توجد كلمات مرور محفوظة بعد."
                textStyle: Theme.bodyMedium
                color: Theme.onSurfaceVariant
            }
            Repeater {
                model: secrets.secrets
                Card {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "secretCard"
                    Layout.fillWidth: true
                    padding: 12
                    implicitHeight: line.implicitHeight + 24
                    RowLayout {
                        id: line
                        width: parent.width
                        spacing: 12
                        Icon { Layout.alignment: Qt.AlignTop; name: "router"; size: 24; color: Theme.primary }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            AppText {
                                Layout.fillWidth: true
                                // A host as title still starts at the start of the line.
                                text: "\u200F" + row.modelData.title
                                textFormat: Text.PlainText
                                textStyle: Theme.titleSmall
                                elide: Text.ElideRight
                            }
                            AppText {
                                Layout.fillWidth: true
                                text: row.modelData.hostLine
                                textFormat: Text.PlainText
                                textStyle: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                                horizontalAlignment: Text.AlignRight
                                LayoutMirroring.enabled: false
                            }
                            AppText {
                                objectName: "passwordLine"
                                Layout.fillWidth: true
                                text: row.modelData.passwordLine
                                textFormat: Text.PlainText
                                textStyle: Theme.bodySmall
                                color: row.modelData.shown ? Theme.onSurface : Theme.onSurfaceVariant
                            }
                            AppText {
                                visible: row.modelData.savedLine !== ""
                                Layout.fillWidth: true
                                text: row.modelData.savedLine
                                textStyle: Theme.labelSmall
                                color: Theme.onSurfaceVariant
                            }
                        }
                        Button {
                            objectName: "revealButton"
                            visible: !row.modelData.shown
                            flat: true
                            text: "إظهار"
                            onClicked: secrets.reveal(row.index)
                        }
                        ToolButton {
                            objectName: "copyButton"
                            visible: row.modelData.shown
                            ToolTip.visible: hovered
                            ToolTip.text: "نسخ"
                            Accessible.name: "نسخ"
                            contentItem: Icon { name: "content_copy"; size: 20; color: Theme.onSurfaceVariant }
                            onClicked: secrets.copy(row.index)
                        }
                    }
                }
            }
        }
    }
}
