import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

// The multi-line form of the input field: the same fill, floating label at the start and
// focused border as TextField; the text wraps. Put it in a Flickable (TextArea.flickable) to
// cap how many lines show.
T.TextArea {
    id: control
    property string label: ""
    property bool leftToRight: false
    readonly property bool mirrored: LayoutMirroring.enabled
    readonly property real labelSpace: label !== "" ? labelText.implicitHeight + 2 : 0

    implicitWidth: Math.max(200, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, contentHeight + topPadding + bottomPadding)
    leftPadding: 12
    rightPadding: 12
    topPadding: 10 + labelSpace
    bottomPadding: 10
    wrapMode: TextEdit.Wrap
    color: enabled ? Theme.onSurface : Theme.faded
    selectionColor: Theme.alpha(Theme.primary, 0.35)
    selectedTextColor: Theme.onSurface
    placeholderTextColor: Theme.onSurfaceVariant
    font: Theme.textStyle(13, 1.35, 500).font

    AppText {
        id: labelText
        visible: control.label !== ""
        x: control.leftPadding
        y: 8
        width: control.width - control.leftPadding - control.rightPadding
        horizontalAlignment: Text.AlignLeft
        text: control.label
        maximumLineCount: 1
        textStyle: Theme.textStyle(12.5, 1.3, 700)
        color: control.activeFocus ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.9)
    }
    Binding {
        target: control
        property: "horizontalAlignment"
        when: control.leftToRight
        value: control.mirrored ? TextEdit.AlignRight : TextEdit.AlignLeft
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 44
        radius: 12
        color: control.enabled ? Theme.inputFill : Theme.faint
        // In dark, inputs and dialogs share one fill: an idle box there keeps a thin outline.
        border.width: control.activeFocus ? 1.6 : Theme.dark ? 1 : 0
        border.color: control.activeFocus ? Theme.primary : Theme.outlineVariant
    }
}
