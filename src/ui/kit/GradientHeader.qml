import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Tavix.Theme

// The header band at the top of a screen: a fixed blue gradient, bottom corners radius 26, two
// faint circles behind, an accent line along the bottom, and the title row (icon box, title and
// subtitle, actions), an optional badge row and optional bottom content.
Item {
    id: header
    property string title
    property string subtitle: ""
    property string iconName: "info"
    // The last colour is the header's accent; none means #1E5CAD.
    property var colors: []
    property list<Item> actions
    property Item badges: null
    property Item bottomContent: null
    property bool compact: false
    property real topInset: 0
    readonly property color accent: colors.length > 0 ? colors[colors.length - 1] : "#1E5CAD"

    implicitHeight: column.implicitHeight + column.anchors.topMargin + column.anchors.bottomMargin

    Item {
        id: band
        anchors.fill: parent
        layer.enabled: true
        layer.effect: ShaderEffect {
            property vector2d boxSize: Qt.vector2d(band.width, band.height)
            property real cornerRadius: 26
            fragmentShader: "qrc:/Tavix/UiKit/bottom_rounded.frag.qsb"
        }

        // The fixed gradient, from the top right corner to the bottom left corner.
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillGradient: LinearGradient {
                    x1: band.width
                    y1: 0
                    x2: 0
                    y2: band.height
                    GradientStop { position: 0; color: "#123A72" }
                    GradientStop { position: 1; color: "#1E5CAD" }
                }
                startX: 0
                startY: 0
                PathLine { x: band.width; y: 0 }
                PathLine { x: band.width; y: band.height }
                PathLine { x: 0; y: band.height }
                PathLine { x: 0; y: 0 }
            }
        }
        // Two faint circles behind the content, placed from the inner corners.
        Rectangle {
            x: 16 - 40
            y: column.anchors.topMargin - 50
            width: 170
            height: 170
            radius: 85
            color: Qt.rgba(1, 1, 1, 0.08)
        }
        Rectangle {
            x: band.width - 16 + 30 - 190
            y: band.height - column.anchors.bottomMargin + 70 - 190
            width: 190
            height: 190
            radius: 95
            color: Qt.rgba(1, 1, 1, 0.06)
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 3
            color: header.accent
        }
    }

    // The badge row starts at the start of the reading direction, also while it grows or
    // shrinks (chips that appear once their data has been read).
    Binding {
        target: header.badges
        property: "x"
        when: header.badges !== null
        value: header.LayoutMirroring.enabled && header.badges ? badgeSlot.width - header.badges.width : 0
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: header.topInset + 12 + (header.compact ? 8 : 0)
        anchors.bottomMargin: header.compact ? 12 : 16
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 34
                implicitHeight: 34
                radius: 12
                color: Theme.alpha(header.accent, 0.85)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.22)
                Icon {
                    anchors.centerIn: parent
                    name: header.iconName
                    size: 18
                    color: "white"
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppText {
                    Layout.fillWidth: true
                    text: header.title
                    horizontalAlignment: Text.AlignLeft
                    textStyle: Theme.textStyle(17.5, 1.25, 700, "white")
                    maximumLineCount: 2
                }
                AppText {
                    Layout.fillWidth: true
                    visible: header.subtitle !== ""
                    // A Latin subtitle (a file name) starts at the reading edge too.
                    horizontalAlignment: Text.AlignLeft
                    text: header.subtitle
                    textStyle: Theme.textStyle(11.5, 1.35, 0, Qt.rgba(1, 1, 1, 0.9))
                    maximumLineCount: 2
                }
            }
            Row {
                id: actionRow
                spacing: 8
                Layout.alignment: Qt.AlignTop
                children: header.actions
            }
        }
        Item {
            id: badgeSlot
            visible: header.badges !== null
            Layout.topMargin: 8
            Layout.fillWidth: true
            implicitHeight: header.badges ? header.badges.implicitHeight : 0
            children: header.badges ? [header.badges] : []
        }
        Item {
            visible: header.bottomContent !== null
            Layout.topMargin: 12
            Layout.fillWidth: true
            implicitHeight: header.bottomContent ? header.bottomContent.implicitHeight : 0
            children: header.bottomContent ? [header.bottomContent] : []
            onWidthChanged: if (header.bottomContent) header.bottomContent.width = width
        }
    }
}
