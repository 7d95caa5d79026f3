import QtQuick
import Tavix.Theme

// A field's label: an optional muted icon, the text (two lines at most) and a red "*" when the
// field is required; 6 free below.
Item {
    id: fieldLabel
    property string text
    property string iconName: ""
    property bool required: false
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 6

    Row {
        id: row
        width: fieldLabel.width
        spacing: 0
        Icon {
            visible: fieldLabel.iconName !== ""
            name: fieldLabel.iconName
            size: 16
            color: Theme.onSurfaceVariant
        }
        Item { visible: fieldLabel.iconName !== ""; width: 6; height: 1 }
        AppText {
            id: label
            width: Math.min(implicitWidth, row.width - (fieldLabel.iconName !== "" ? 22 : 0) - (star.visible ? star.width + 3 : 0))
            text: fieldLabel.text
            textStyle: Theme.textStyle(12.5, 1.35, 700)
            maximumLineCount: 2
        }
        Item { visible: star.visible; width: 3; height: 1 }
        AppText {
            id: star
            visible: fieldLabel.required
            text: "*"
            textStyle: Theme.textStyle(12.5, 1.35, 700)
            color: Theme.error
        }
    }
}
