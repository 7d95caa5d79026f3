import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account

// The social links as chips, each opening its address; nothing without a link to open.
Item {
    id: social
    property string title
    // [{ label, iconName, url }]
    property var links: []
    // Left out of a column group while it shows nothing.
    property bool spacer: links.length === 0

    AccountTilesController { id: tiles }

    visible: links.length > 0
    implicitHeight: links.length > 0 ? section.implicitHeight : 0

    SectionCard {
        id: section
        width: social.width
        visible: social.links.length > 0
        title: social.title
        iconName: "share"
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: social.links
                AppChip {
                    required property var modelData
                    objectName: "socialChip"
                    label: modelData.label
                    iconName: modelData.iconName
                    tapAction: function() { tiles.openLink(modelData.url) }
                }
            }
        }
    }
}
