import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.RouterScripts.Screen

// The router clock against this computer's: one line in the colour of its case. It only
// informs.
SectionCard {
    id: card
    required property RouterScriptsController controller
    objectName: "clockCard"
    title: "ساعة الراوتر"
    iconName: "schedule"
    accentColor: controller.clockColor

    RowLayout {
        width: parent.width
        spacing: 8
        Icon {
            Layout.alignment: Qt.AlignTop
            name: card.controller.clockIcon
            size: 20
            color: Theme.readableAccent(card.controller.clockColor)
        }
        AppText {
            objectName: "clockText"
            Layout.fillWidth: true
            text: card.controller.clockText
            textStyle: Theme.bodyMedium
            color: Theme.readableAccent(card.controller.clockColor)
        }
    }
}
