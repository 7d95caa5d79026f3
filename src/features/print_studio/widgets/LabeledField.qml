import QtQuick
import Tavix.Theme

// A field with its label above it and, when there is one, its error under it.
Column {
    id: field
    property string label
    property string errorText: ""
    property string iconName: ""
    property bool required: false
    default property alias child: holder.data
    readonly property bool hasError: errorText !== ""

    FieldLabel {
        width: field.width
        text: field.label
        iconName: field.iconName
        required: field.required
    }
    Item {
        id: holder
        width: field.width
        height: childrenRect.height
    }
    Item { visible: field.hasError; width: 1; height: 5 }
    Row {
        objectName: "fieldError"
        visible: field.hasError
        width: field.width
        spacing: 4
        Icon { name: "error_outline"; size: 15; color: Theme.error }
        AppText {
            width: parent.width - 19
            text: field.errorText
            textStyle: Theme.textStyle(11.5, 1.4, 600)
            color: Theme.error
        }
    }
}
