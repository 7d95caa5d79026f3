import QtQuick
import QtCharts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Reports.Charts

// Lines over an index axis: each series a smooth line that never overshoots its points, filled
// below when its `area` is set, a single value drawn as a dot; the read-out shows every series'
// value at the touched index.
ChartBox {
    id: root
    // [{label, color, values, area, texts}]
    property var series: []
    property var labels: []
    property var titles: []
    property int labelEvery: 0
    property string emptyText: ""
    property string yFormat: "compact"

    readonly property var axes: ChartMath.scale(series.map(s => s.values), true)
    boxHeight: 220
    empty: axes.n === 0
    message: emptyText

    onSeriesChanged: Qt.callLater(rebuild)
    onLabelsChanged: Qt.callLater(rebuild)
    Component.onCompleted: rebuild()
    Connections {
        target: Theme
        function onChanged() { Qt.callLater(root.rebuild) }
    }

    function valueText(s, i) {
        if (s.texts && i < s.texts.length && s.texts[i] !== undefined)
            return s.texts[i]
        return ChartMath.compact(s.values[i] || 0)
    }

    function showAt(index) {
        const i = Math.round(index)
        if (i < 0 || i >= axes.n)
            return
        const lines = []
        for (const s of series) {
            if (i < s.values.length)
                lines.push(s.label + ": " + valueText(s, i))
        }
        const title = i < titles.length ? titles[i] : ""
        const best = Math.max.apply(null, series.map(s => i < s.values.length ? s.values[i] : axes.minY))
        const at = view.mapToPosition(Qt.point(i, best), view.count > 0 ? view.series(0) : null)
        readout.show(title + "\n" + lines.join("\n"), at, true)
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
        xAxis.min = 0
        xAxis.max = Math.max(axes.n - 1, 1)
        xAxis.startValue = -0.001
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
        for (const s of series) {
            const colour = Theme.readableAccent(s.color)
            if (s.values.length < 2) {
                const dot = view.createSeries(ChartView.SeriesTypeScatter, s.label, xAxis, yAxis)
                dot.color = colour
                dot.borderColor = colour
                dot.markerSize = 8
                dot.append(0, s.values.length ? s.values[0] : 0)
                dot.hovered.connect((p, on) => { if (on) root.showAt(p.x) })
                dot.pressed.connect(p => root.showAt(p.x))
                continue
            }
            if (s.area) {
                const area = view.createSeries(ChartView.SeriesTypeArea, s.label, xAxis, yAxis)
                ChartMath.setCurve(area.upperSeries, s.values)
                ChartMath.fillArea(area, colour)
                area.hovered.connect((p, on) => { if (on) root.showAt(p.x) })
                area.pressed.connect(p => root.showAt(p.x))
            } else {
                const line = view.createSeries(ChartView.SeriesTypeLine, s.label, xAxis, yAxis)
                line.color = colour
                line.width = 2.4
                line.capStyle = Qt.RoundCap
                ChartMath.setCurve(line, s.values)
                line.hovered.connect((p, on) => { if (on) root.showAt(p.x) })
                line.pressed.connect(p => root.showAt(p.x))
            }
        }
    }

    ChartView {
        id: view
        objectName: "lineChartView"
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
