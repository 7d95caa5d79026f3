import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

// Buttons of four kinds: "filled" (the default), "tonal", "outlined" and "text" (also `flat`).
T.Button {
    id: control
    property string kind: flat ? "text" : "filled"
    property string iconName: ""
    property color accent: Theme.primary
    readonly property bool textKind: kind === "text"
    readonly property color contentColor: !enabled ? Theme.faded
        : kind === "filled" ? Theme.onPrimary
        : kind === "tonal" ? Theme.onSecondaryContainer
        : Theme.readableAccent(accent)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: textKind ? 12 : 16
    rightPadding: leftPadding
    topPadding: textKind ? 8 : 10
    bottomPadding: topPadding
    spacing: 8
    font: Theme.textStyle(13, 1.25, 700).font
    focusPolicy: Qt.StrongFocus

    // Centred when the button is wider than what it shows.
    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: control.spacing
            Icon {
                visible: control.iconName !== ""
                name: control.iconName
                size: 18
                color: control.contentColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                visible: control.text !== ""
                text: control.text
                font: control.font
                color: control.contentColor
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        implicitHeight: 44
        radius: control.textKind ? 12 : 14
        color: !control.enabled ? (control.kind === "filled" || control.kind === "tonal" ? Theme.faint : "transparent")
             : control.kind === "filled" ? Theme.primary
             : control.kind === "tonal" ? Theme.secondaryContainer
             : "transparent"
        border.width: control.kind === "outlined" ? 1 : (control.visualFocus ? 2 : 0)
        border.color: control.visualFocus ? Theme.primary : Theme.alpha(Theme.outline, 0.5)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.contentColor
            opacity: control.down ? 0.12 : control.hovered ? 0.08 : 0
        }
    }
}
