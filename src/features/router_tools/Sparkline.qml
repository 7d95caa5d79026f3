import QtQuick
import Tavix.Theme

// A line over `points` (oldest first) scaled from 0 to `top`, the area under it filled at 12 %;
// nothing with fewer than two points.
Canvas {
    id: spark
    property var points: []
    property real scaleTop: 100
    property color lineColor: "#3B74B8"
    readonly property color accent: Theme.readableAccent(lineColor)
    implicitHeight: 56
    onPointsChanged: requestPaint()
    onScaleTopChanged: requestPaint()
    onAccentChanged: requestPaint()
    onWidthChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const n = points.length
        if (n < 2 || scaleTop <= 0) return
        const xs = i => width * i / (n - 1)
        const ys = v => height - Math.max(0, Math.min(scaleTop, v)) / scaleTop * height
        ctx.beginPath()
        ctx.moveTo(xs(0), ys(points[0]))
        for (let i = 1; i < n; ++i) ctx.lineTo(xs(i), ys(points[i]))
        ctx.lineTo(width, height)
        ctx.lineTo(0, height)
        ctx.closePath()
        ctx.fillStyle = Qt.rgba(accent.r, accent.g, accent.b, 0.12)
        ctx.fill()
        ctx.beginPath()
        ctx.moveTo(xs(0), ys(points[0]))
        for (let i = 1; i < n; ++i) ctx.lineTo(xs(i), ys(points[i]))
        ctx.lineWidth = 2
        ctx.lineJoin = "round"
        ctx.strokeStyle = accent
        ctx.stroke()
    }
}
