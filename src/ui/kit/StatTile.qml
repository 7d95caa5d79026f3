import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// A tile showing one figure: icon box, value and label side by side from 132 pixels wide,
// stacked and centred below that. On glass (over a header) everything is white.
PressableScale {
    id: tile
    property string label
    property real value: 0
    property string valueText: ""
    property string iconName: "insights"
    property color accentColor: Theme.primary
    property bool glass: false
    property string suffix: ""
    readonly property bool stacked: Kit.statTileStacked(width)
    readonly property color foreground: glass ? "white" : Theme.onSurface
    // The figure's own colour (a loss in the error colour); the foreground by default.
    property color valueColor: foreground
    readonly property color accent: glass ? "white" : Theme.readableAccent(accentColor)
    readonly property real startInset: glass ? 12 : 8.5 + 3.5
    readonly property real inset: 12

    implicitWidth: 160
    implicitHeight: (stacked ? stackedBody.implicitHeight : rowBody.implicitHeight) + 2 * inset

    // The frame: a glass tile, or the card with a start-side accent border and a faint wash.
    Rectangle {
        visible: tile.glass
        width: tile.width
        height: tile.height
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.17)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.24)
    }
    Item {
        visible: !tile.glass
        width: tile.width
        height: tile.height
        Card {
            anchors.fill: parent
            padding: 0
        }
        Item {
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            Rectangle {
                anchors.fill: parent
                radius: 17
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: tile.mirrored ? Theme.alpha(tile.accent, 0) : Theme.alpha(tile.accent, 0.07) }
                    GradientStop { position: 1; color: tile.mirrored ? Theme.alpha(tile.accent, 0.07) : Theme.alpha(tile.accent, 0) }
                }
            }
        }
        Rectangle {
            // The start side: the right edge in a right-to-left layout.
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.topMargin: 6
            anchors.bottomMargin: 6
            width: 3.5
            radius: 1.75
            color: Theme.alpha(tile.accent, 0.85)
        }
    }
    readonly property bool mirrored: LayoutMirroring.enabled

    component Value: Item {
        property bool centred: false
        implicitWidth: tile.valueText !== "" ? fixed.implicitWidth : counted.implicitWidth
        implicitHeight: tile.valueText !== "" ? fixed.implicitHeight : counted.implicitHeight
        AppText {
            id: fixed
            visible: tile.valueText !== ""
            width: parent.width
            text: tile.valueText
            textStyle: Theme.textStyle(17.5, 1.15, 700, tile.valueColor)
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            horizontalAlignment: parent.centred ? Text.AlignHCenter : Text.AlignLeft
            fontSizeMode: parent.centred ? Text.HorizontalFit : Text.FixedSize
            minimumPointSize: 6
        }
        AnimatedCount {
            id: counted
            visible: tile.valueText === ""
            width: parent.width
            number: tile.value
            suffix: tile.suffix
            textStyle: Theme.textStyle(17.5, 1.15, 700, tile.valueColor)
            horizontalAlignment: parent.centred ? Text.AlignHCenter : Text.AlignLeft
            fontSizeMode: parent.centred ? Text.HorizontalFit : Text.FixedSize
            minimumPointSize: 6
        }
    }

    RowLayout {
        id: rowBody
        visible: !tile.stacked
        x: tile.mirrored ? tile.inset : tile.startInset
        y: tile.inset
        width: tile.width - tile.inset - tile.startInset
        spacing: 10
        IconBox {
            Layout.alignment: Qt.AlignVCenter
            iconName: tile.iconName
            accent: tile.accent
            iconSize: 18
            inset: 7
            fillAlpha: tile.glass ? 0.22 : 0.12
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Value { Layout.fillWidth: true }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: tile.label
                textStyle: Theme.textStyle(11.5, 1.25, 500, Theme.alpha(tile.foreground, 0.78))
                maximumLineCount: 2
            }
        }
    }
    ColumnLayout {
        id: stackedBody
        visible: tile.stacked
        x: tile.mirrored ? tile.inset : tile.startInset
        y: tile.inset
        width: tile.width - tile.inset - tile.startInset
        spacing: 0
        IconBox {
            Layout.alignment: Qt.AlignHCenter
            iconName: tile.iconName
            accent: tile.accent
            iconSize: 15
            inset: 5
            fillAlpha: tile.glass ? 0.22 : 0.12
        }
        Value {
            Layout.topMargin: 8
            Layout.fillWidth: true
            centred: true
        }
        AppText {
            Layout.topMargin: 2
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: tile.label
            textStyle: Theme.textStyle(11.5, 1.25, 500, Theme.alpha(tile.foreground, 0.78))
            maximumLineCount: 2
        }
    }
}
