import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The look of the verification and password pages: a card that fades and slides in, a round
// icon at the top, a bold title, the page's content, and a warning status label at the bottom.
AccountBackdrop {
    id: page
    property string iconName
    property string title
    property string statusText
    default property alias body: content.data

    FadeSlideIn {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight
        Card {
            id: card
            width: parent.width
            padding: 22
            implicitHeight: stack.implicitHeight + 2 * padding
            ColumnLayout {
                id: stack
                width: parent.width
                spacing: 14
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: 72
                    height: 72
                    radius: 36
                    color: Theme.alpha(Theme.primary, 0.14)
                    Icon {
                        anchors.centerIn: parent
                        name: page.iconName
                        size: 36
                        color: Theme.readableAccent(Theme.primary)
                    }
                }
                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: page.title
                    textStyle: Theme.textStyle(20, 1.35, 800)
                }
                ColumnLayout {
                    id: content
                    Layout.fillWidth: true
                    spacing: 12
                }
                StatusPill {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 4
                    text: page.statusText
                    iconName: "lock"
                    statusColor: Theme.warning()
                }
            }
        }
    }
}
