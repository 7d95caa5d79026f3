import QtQuick
import QtQml.Models
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit

// A drop-down in the look of the input fields: the label, a person icon, the chosen entry (cut
// with an ellipsis) and a menu of every entry.
PressableScale {
    id: picker
    property string label
    property var entries: []
    property int currentIndex: 0
    signal picked(int index)

    implicitHeight: box.height
    factor: 1
    tapAction: function() { menu.open() }

    Rectangle {
        id: box
        width: picker.width
        height: Math.max(44, column.implicitHeight + 20)
        radius: 12
        color: Theme.inputFill
        // Outlined while idle in dark, as the input fields are: the dialog shares their fill there.
        border.width: menu.visible ? 1.6 : Theme.dark ? 1 : 0
        border.color: menu.visible ? Theme.primary : Theme.outlineVariant

        Icon {
            id: person
            name: "person_outline"
            size: 20
            color: Theme.onSurfaceVariant
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            id: column
            anchors.left: person.right
            anchors.leftMargin: 10
            anchors.right: arrow.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            AppText {
                width: parent.width
                text: picker.label
                textStyle: Theme.textStyle(12.5, 1.3, 700)
                maximumLineCount: 1
            }
            AppText {
                objectName: "pickedEntry"
                width: parent.width
                text: picker.entries.length > picker.currentIndex ? picker.entries[picker.currentIndex] : ""
                textStyle: Theme.textStyle(13, 1.35, 500)
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
        }
        Icon {
            id: arrow
            name: "arrow_drop_down"
            size: 22
            color: Theme.onSurfaceVariant
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Menu {
        id: menu
        objectName: "resellerMenu"
        y: box.height
        width: picker.width
        Instantiator {
            model: picker.entries
            delegate: MenuItem {
                text: modelData
                checkable: true
                checked: index === picker.currentIndex
                onTriggered: picker.picked(index)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
