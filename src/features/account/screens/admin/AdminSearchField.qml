import QtQuick
import QtQuick.Controls
import Tavix.Theme

// The administration screens' search field: a search icon at the start and the hint; `edited`
// tells the text on every edit. It has no submit action.
TextField {
    id: field
    objectName: "adminSearchField"
    property string hint
    signal edited(string text)

    prefixIconName: "search"
    placeholderText: field.hint
    onTextEdited: field.edited(field.text)
}
