import QtQuick
import QtCharts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Reports.Charts

// Groups of side-by-side bars over an index axis, one bar per series; with `highlightIndex`
// set its bars keep their full colour and the others are dimmed to 55 %. The bars' tops are
// square: the chart facility draws no rounded bars.
ChartBox {
    id: root
    // [{label, color, values, texts}]
    property var series: []
    property var labels: []
    property var titles: []
    property int labelEvery: 0
    property int highlightIndex: -1
    property string emptyText: ""
    property string yFormat: "compact"

    readonly property var axes: ChartMath.scale(series.map(s => s.values), false)
    boxHeight: 220
    empty: axes.empty
    message: emptyText

    onSeriesChanged: Qt.callLater(rebuild)
    onLabelsChanged: Qt.callLater(rebuild)
    onHighlightIndexChanged: Qt.callLater(rebuild)
    Component.onCompleted: rebuild()
    Connections {
        target: Theme
        function onChanged() { Qt.callLater(root.rebuild) }
    }

    // The bar width of the design, 2 to 22 pixels, as the share of an index that the group takes.
    readonly property real groupShare: {
        const n = Math.max(axes.n, 1)
        const count = Math.max(series.length, 1)
        const perBar = Math.max(2, Math.min(22, (view.plotArea.width - 48) / n * 0.7 / count))
        const slot = view.plotArea.width / n
        return slot > 0 ? Math.min(0.95, (perBar * count + 2 * (count - 1)) / slot) : 0.7
    }
    onGroupShareChanged: if (view.count > 0) view.series(0).barWidth = groupShare

    function valueText(s, i) {
        if (s.texts && i < s.texts.length && s.texts[i] !== undefined)
            return s.texts[i]
        return ChartMath.format(s.values[i] || 0, yFormat)
    }

    function showAt(index, set) {
        if (index < 0 || index >= axes.n)
            return
        let text = ""
        let value = 0
        for (let k = 0; k < series.length; ++k) {
            const s = series[k]
            if (s.label !== set.label)
                continue
            value = index < s.values.length ? s.values[index] : 0
            text = (k === 0 ? (index < titles.length ? titles[index] : "") + "\n" : "") + s.label + ": " + valueText(s, index)
        }
        const at = view.mapToPosition(Qt.point(index, value), view.series(0))
        readout.show(text, at, true)
    }

    function rebuild() {
        view.removeAllSeries()
        for (const label of xAxis.categoriesLabels)
            xAxis.remove(label)
        for (const label of yAxis.categoriesLabels)
            yAxis.remove(label)
        if (empty)
            return
        const t = ChartMath.titles(labels, axes.n, labelEvery, axes.minY, axes.maxY, axes.interval, yFormat)
        xAxis.min = -0.5
        xAxis.max = axes.n - 0.5
        xAxis.startValue = -0.5
        let pad = ""
        for (const x of t.x) {
            xAxis.append(x.text + pad, x.index)
            pad += "\u200b"
        }
        yAxis.min = axes.minY
        yAxis.max = axes.maxY
        yAxis.startValue = axes.minY - axes.interval * 0.001
        pad = ""
        for (const y of t.y) {
            yAxis.append(y.text + pad, y.value)
            pad += "\u200b"
        }
        const bars = view.createSeries(ChartView.SeriesTypeBar, "bars", xAxis, yAxis)
        bars.barWidth = groupShare
        for (const s of series) {
            const values = []
            for (let i = 0; i < axes.n; ++i)
                values.push(i < s.values.length ? s.values[i] : 0)
            const set = bars.append(s.label, values)
            const colour = Theme.readableAccent(s.color)
            set.borderWidth = 0
            set.borderColor = "transparent"
            if (highlightIndex >= 0) {
                set.color = Theme.alpha(colour, 0.55)
                set.selectedColor = colour
                ChartMath.selectBar(set, highlightIndex)
            } else {
                set.color = colour
            }
        }
        bars.hovered.connect((on, index, set) => { if (on) root.showAt(index, set) })
        bars.pressed.connect((index, set) => root.showAt(index, set))
    }

    ChartView {
        id: view
        objectName: "barChartView"
        anchors.fill: parent
        antialiasing: true
        legend.visible: false
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        backgroundRoundness: 0
        dropShadowEnabled: false
        margins { top: 6; bottom: 0; left: 0; right: 6 }
        // No series animations: Qt Charts 6.4 crashes when a series is removed mid-animation.
        animationOptions: ChartView.NoAnimation

        CategoryAxis {
            id: xAxis
            labelsPosition: CategoryAxis.AxisLabelsPositionOnValue
            gridVisible: false
            lineVisible: false
            labelsColor: Theme.onSurfaceVariant
            labelsFont: Qt.font({ family: Theme.fontFamily, pixelSize: 11 })
        }
        CategoryAxis {
            id: yAxis
            labelsPosition: CategoryAxis.AxisLabelsPositionOnValue
            lineVisible: false
            gridLineColor: Theme.alpha(Theme.outlineVariant, 0.5)
            labelsColor: Theme.onSurfaceVariant
            labelsFont: Qt.font({ family: Theme.fontFamily, pixelSize: 11 })
        }
    }
    ChartReadout {
        id: readout
        parent: view
    }
}
