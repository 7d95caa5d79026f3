import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The profile could not be read or created: what kind of problem it is, the error in words, the
// raw text for support, a retry and a sign-out.
Rectangle {
    id: screen
    objectName: "profileProblem"
    property string kind: "unexpected"
    property string explanation
    property string errorText
    property string rawText
    signal retry()
    signal signOut()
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
            spacing: 12
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: screen.kind === "access" ? "gpp_maybe" : "cloud_off"
                size: 64
                color: Theme.error
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "تعذر تجهيز حسابك"
                textStyle: Theme.titleLarge
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: screen.explanation
                textStyle: Theme.bodyMedium
                color: Theme.onSurfaceVariant
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: screen.errorText
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            ExpansionTile {
                Layout.fillWidth: true
                title: "تفاصيل تقنية (للدعم)"
                iconName: "code"
                TextEdit {
                    width: parent ? parent.width : 0
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    LayoutMirroring.enabled: false
                    horizontalAlignment: TextEdit.AlignLeft
                    font.family: "monospace"
                    font.pixelSize: 12 * Theme.textScale
                    color: Theme.onSurface
                    text: screen.rawText
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 10
                Button {
                    text: "إعادة المحاولة"
                    iconName: "refresh"
                    onClicked: screen.retry()
                }
                Button {
                    kind: "outlined"
                    text: "تسجيل الخروج"
                    iconName: "logout"
                    onClicked: screen.signOut()
                }
            }
        }
    }
}
