import QtQuick
import QtQuick.Layouts
import QtCharts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Reports.Charts

// A ring of shares (slices above 0 only), each share of 7 % or more labelled in its slice, and
// below it one row per slice: swatch, name, share and amount.
ColumnLayout {
    id: root
    // [{name, value, text}]
    property var slices: []
    property string emptyText: "لا مبيعات في هذه الفترة"
    readonly property var colours: ["#0A3671", "#104489", "#16509C", "#1E5CAE", "#2769BE", "#3578CF", "#4F86CF", "#6B97D1"]
    readonly property var kept: slices.filter(s => s.value > 0)
    readonly property real total: kept.reduce((sum, s) => sum + s.value, 0)
    spacing: 10

    function colourOf(j) { return Theme.readableAccent(colours[j % colours.length]) }

    onKeptChanged: Qt.callLater(rebuild)
    Component.onCompleted: rebuild()
    Connections {
        target: Theme
        function onChanged() { Qt.callLater(root.rebuild) }
    }

    function rebuild() {
        ring.clear()
        if (!(total > 0))
            return
        for (let j = 0; j < kept.length; ++j) {
            const share = kept[j].value / total
            const slice = ring.append(kept[j].name, kept[j].value)
            slice.color = colourOf(j)
            slice.borderColor = Theme.surface
            slice.borderWidth = 2
            slice.labelVisible = share >= 0.07
            slice.label = Math.round(100 * share) + "%"
            slice.labelPosition = PieSlice.LabelInsideNormal
            slice.labelColor = Theme.dark ? "#0B1B33" : "white"
            slice.labelFont = Qt.font({ family: Theme.fontFamily, pixelSize: 12, weight: Font.Bold })
        }
    }

    ChartBox {
        Layout.fillWidth: true
        boxHeight: 200
        empty: !(root.total > 0)
        message: root.emptyText
        ChartView {
            id: view
            objectName: "pieChartView"
            anchors.fill: parent
            antialiasing: true
            legend.visible: false
            backgroundColor: "transparent"
            plotAreaColor: "transparent"
            backgroundRoundness: 0
            dropShadowEnabled: false
            margins { top: 0; bottom: 0; left: 0; right: 0 }
            // No series animations: Qt Charts 6.4 crashes when a series is removed mid-animation.
            animationOptions: ChartView.NoAnimation
            readonly property real side: Math.max(1, Math.min(plotArea.width, plotArea.height))
            PieSeries {
                id: ring
                size: Math.min(1, 104 / view.side)
                holeSize: Math.min(1, 84 / view.side)
            }
        }
    }
    Repeater {
        model: root.total > 0 ? root.kept : []
        RowLayout {
            id: row
            required property var modelData
            required property int index
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                implicitWidth: 12
                implicitHeight: 12
                radius: 3
                color: root.colourOf(row.index)
            }
            AppText {
                Layout.fillWidth: true
                text: row.modelData.name
                textStyle: Theme.textStyle(13, 1.3, 600)
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            AppText {
                text: (100 * row.modelData.value / root.total).toFixed(1) + "%"
                textStyle: Theme.textStyle(12, 1.3)
                color: Theme.outline
                textFormat: Text.PlainText
            }
            AppText {
                text: row.modelData.text
                textStyle: Theme.textStyle(13, 1.3, 700)
                color: root.colourOf(row.index)
                textFormat: Text.PlainText
            }
        }
    }
}
