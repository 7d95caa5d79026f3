import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

// The filled, dense input field: label always floating at the start, no line while idle (a thin
// outline in dark, where dialogs share its fill), a primary border of 1.6 when focused,
// assistive or error text below (up to 3 lines).
T.TextField {
    id: control
    property string label: ""
    property string helperText: ""
    property string errorText: ""
    property string prefixIconName: ""
    property string suffixIconName: ""
    // A function run when the end icon is tapped (the eye of a password field); none: no action.
    property var suffixAction: null
    // Addresses, numbers and passwords: the text starts at the left also in a mirrored layout.
    property bool leftToRight: false
    readonly property bool hasError: errorText !== ""
    readonly property bool mirrored: LayoutMirroring.enabled
    readonly property real labelSpace: label !== "" ? labelText.implicitHeight + 2 : 0
    readonly property real boxHeight: Math.max(44, labelSpace + contentHeight + 20)
    readonly property real belowHeight: below.visible ? below.implicitHeight + 4 : 0

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
    implicitHeight: boxHeight + belowHeight
    leftPadding: 12 + (prefix.visible && !mirrored || suffix.visible && mirrored ? 30 : 0)
    rightPadding: 12 + (prefix.visible && mirrored || suffix.visible && !mirrored ? 30 : 0)
    topPadding: 10 + labelSpace
    bottomPadding: 10 + belowHeight
    verticalAlignment: TextInput.AlignTop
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
        color: control.hasError ? Theme.error
             : control.activeFocus ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.9)
    }
    Icon {
        id: prefix
        visible: control.prefixIconName !== ""
        name: control.prefixIconName
        size: 20
        color: Theme.onSurfaceVariant
        x: control.mirrored ? control.width - width - 12 : 12
        y: (control.boxHeight - height) / 2
    }
    Icon {
        id: suffix
        visible: control.suffixIconName !== ""
        name: control.suffixIconName
        size: 20
        color: Theme.onSurfaceVariant
        x: control.mirrored ? 12 : control.width - width - 12
        y: (control.boxHeight - height) / 2
        TapHandler {
            enabled: typeof control.suffixAction === "function"
            margin: 10
            onTapped: control.suffixAction()
        }
        HoverHandler {
            enabled: typeof control.suffixAction === "function"
            cursorShape: Qt.PointingHandCursor
        }
    }
    Binding {
        target: control
        property: "horizontalAlignment"
        when: control.leftToRight
        value: control.mirrored ? TextInput.AlignRight : TextInput.AlignLeft
    }
    AppText {
        id: below
        visible: text !== ""
        x: 12
        y: control.boxHeight + 4
        width: control.width - 24
        horizontalAlignment: Text.AlignLeft
        text: control.hasError ? control.errorText : control.helperText
        maximumLineCount: 3
        textStyle: control.hasError ? Theme.textStyle(11.5, 1.35, 600, Theme.error)
                                    : Theme.textStyle(11.5, 1.35, 0, Theme.onSurfaceVariant)
    }

    Text {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.boxHeight - control.topPadding - 10
        text: control.placeholderText
        font: Theme.textStyle(12.5, 1.35).font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        visible: !control.length && !control.preeditText && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
        elide: Text.ElideRight
        renderType: control.renderType
    }

    background: Rectangle {
        implicitWidth: 200
        height: control.boxHeight
        radius: 12
        color: control.enabled ? Theme.inputFill : Theme.faint
        // In dark, inputs and dialogs share one fill: an idle box there keeps a thin outline.
        border.width: control.activeFocus || control.hasError ? 1.6 : Theme.dark ? 1 : 0
        border.color: control.hasError ? Theme.error : control.activeFocus ? Theme.primary : Theme.outlineVariant
    }
}
