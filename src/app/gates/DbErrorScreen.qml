import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The database could not be opened: the error and its trace, and a retry that opens it again.
Rectangle {
    id: screen
    objectName: "dbError"
    property string errorText
    property string trace: ""
    signal retry()
    color: Theme.surface

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: column
            width: Math.min(560, parent.width - 48)
            x: (parent.width - width) / 2
            y: Math.max(24, (screen.height - implicitHeight) / 2)
            spacing: 14
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "storage"
                size: 56
                color: Theme.error
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "تعذر فتح قاعدة البيانات"
                textStyle: Theme.titleLarge
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: details.implicitHeight + 24
                radius: 12
                color: Theme.alpha(Theme.error, 0.06)
                border.width: 1
                border.color: Theme.alpha(Theme.error, 0.25)
                TextEdit {
                    id: details
                    x: 12
                    y: 12
                    width: parent.width - 24
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    // Technical text reads left to right whatever the layout.
                    LayoutMirroring.enabled: false
                    horizontalAlignment: TextEdit.AlignLeft
                    font.family: "monospace"
                    font.pixelSize: 12 * Theme.textScale
                    color: Theme.onSurface
                    text: screen.errorText + (screen.trace !== "" ? "\n\n" + screen.trace : "")
                }
            }
            Button {
                Layout.alignment: Qt.AlignHCenter
                text: "إعادة المحاولة"
                iconName: "refresh"
                onClicked: screen.retry()
            }
        }
    }
}
