import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The start card that a factory setup leaves on the router, with its copy button.
Rectangle {
    id: box
    property string code
    signal copyRequested()

    implicitHeight: column.implicitHeight + 28
    radius: 16
    color: Theme.alpha(Theme.primary, 0.10)
    border.width: 1
    border.color: Theme.alpha(Theme.primary, 0.35)

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon { name: "wifi"; size: 22; color: Theme.primary }
            AppText {
                Layout.fillWidth: true
                text: "كرت تشغيل جاهز (3 ساعات)"
                textStyle: Theme.textStyle(14, 1.4, 700)
            }
            Button {
                objectName: "copyCodeButton"
                kind: "text"
                iconName: "content_copy"
                text: "نسخ"
                ToolTip.visible: hovered
                ToolTip.text: "نسخ"
                onClicked: box.copyRequested()
            }
        }
        Text {
            objectName: "startCode"
            Layout.alignment: Qt.AlignHCenter
            readonly property var codeStyle: Theme.textStyle(28, 1.2, 800)
            text: box.code
            font.family: codeStyle.font.family
            font.pixelSize: 28
            font.weight: 800
            font.letterSpacing: 4
            color: Theme.onSurface
            LayoutMirroring.enabled: false
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        AppText {
            Layout.fillWidth: true
            text: "سجّل به الدخول في صفحة الهوت سبوت لتواصل العمل."
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
}
