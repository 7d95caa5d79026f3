import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme

// The box that reports a failed load in place of the content: icon, title, the error's user
// text, and when there is one a retry button and a details toggle over the technical text.
Item {
    id: card
    property string title
    // The error as the screen's controller worded it: userErrorText and errorDetails.
    property string message
    property string details: ""
    property var onRetry: null
    property string iconName: "error_outline"
    property bool dense: false
    property bool detailsOpen: false
    readonly property bool hasRetry: typeof onRetry === "function"
    readonly property bool hasDetails: details !== ""
    readonly property real margin: dense ? 0 : 16

    implicitWidth: 320
    implicitHeight: box.implicitHeight + 2 * margin

    Rectangle {
        id: box
        x: card.margin
        y: card.margin
        width: card.width - 2 * card.margin
        implicitHeight: column.implicitHeight + 32
        height: implicitHeight
        radius: 18
        color: Theme.alpha(Theme.error, 0.06)
        border.width: 1
        border.color: Theme.alpha(Theme.error, 0.25)

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                IconBox {
                    Layout.alignment: Qt.AlignTop
                    iconName: card.iconName
                    accent: Theme.error
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    AppText {
                        Layout.fillWidth: true
                        text: card.title
                        textStyle: Theme.titleSmall
                    }
                    AppText {
                        objectName: "errorMessage"
                        Layout.fillWidth: true
                        text: card.message
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
            }
            Flow {
                objectName: "errorButtons"
                visible: card.hasRetry || card.hasDetails
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 8
                Button {
                    objectName: "retryButton"
                    visible: card.hasRetry
                    kind: "tonal"
                    iconName: "refresh"
                    text: "إعادة المحاولة"
                    onClicked: card.onRetry()
                }
                Button {
                    objectName: "detailsButton"
                    visible: card.hasDetails
                    kind: "text"
                    iconName: card.detailsOpen ? "keyboard_arrow_up" : "keyboard_arrow_down"
                    text: "تفاصيل"
                    onClicked: card.detailsOpen = !card.detailsOpen
                }
            }
            Rectangle {
                visible: card.detailsOpen && card.hasDetails
                Layout.fillWidth: true
                Layout.topMargin: 4
                implicitHeight: detailsText.implicitHeight + 16
                radius: 12
                color: Theme.alpha(Theme.surfaceContainerHighest, 0.5)
                TextEdit {
                    id: detailsText
                    x: 8
                    y: 8
                    width: parent.width - 16
                    readOnly: true
                    selectByMouse: true
                    text: card.details
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    horizontalAlignment: TextEdit.AlignLeft
                    LayoutMirroring.enabled: false
                    font.family: "monospace"
                    font.pixelSize: 11
                    color: Theme.onSurface
                    selectionColor: Theme.alpha(Theme.primary, 0.35)
                }
            }
        }
    }
}
