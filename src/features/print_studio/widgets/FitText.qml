import QtQuick
import Tavix.Theme

// One line of a card: its runs (each one colour, size and weight) side by side on one baseline in
// the line's reading order, laid out at four times their size and scaled to `unit`, and down to
// the width it is given, never up. The runs' texts are laid out once: a new unit, size or colour
// only scales or paints them again.
Item {
    id: fit
    // {runs: [{t, c, px, b}], rtl} as the card model words it.
    property var line: ({})
    // The scale of the runs' sizes.
    property real unit: 1
    property real availableWidth: width
    // Qt.AlignHCenter, or Qt.AlignRight for the start side of the right-to-left card.
    property int alignment: Qt.AlignHCenter
    property real letterSpacing: 0
    // A single run of plain text instead of `line`: its size already at four times.
    property bool plain: false
    property string text
    property real pixelSize: 40
    property color color: "black"
    property bool bold: false

    readonly property var runs: plain ? [{ t: text, c: color, px: pixelSize, b: bold }] : (line.runs || [])
    readonly property real oversample: 4
    // The line's width at its size, before it is fitted.
    readonly property real naturalWidth: row.width * unit / oversample
    readonly property real fitScale: row.width > 0
        ? Math.min(unit / oversample, Math.max(0, availableWidth) / row.width) : unit / oversample
    implicitWidth: row.width * fitScale
    implicitHeight: row.height * fitScale

    Item {
        id: row
        readonly property bool rtl: fit.line.rtl === true
        // The runs' widths and their highest ascent and descent, read once the runs are made.
        readonly property var metrics: {
            let widths = []
            let ascent = 0
            let descent = 0
            for (let i = 0; i < runRepeater.count; ++i) {
                const item = runRepeater.itemAt(i)
                widths.push(item ? item.implicitWidth : 0)
                if (item) {
                    ascent = Math.max(ascent, item.baselineOffset)
                    descent = Math.max(descent, item.implicitHeight - item.baselineOffset)
                }
            }
            return { widths: widths, ascent: ascent, descent: descent }
        }
        width: metrics.widths.reduce((sum, w) => sum + w, 0)
        height: metrics.ascent + metrics.descent
        scale: fit.fitScale
        transformOrigin: Item.TopLeft
        x: fit.alignment === Qt.AlignRight ? fit.width - width * fit.fitScale
           : (fit.alignment === Qt.AlignLeft ? 0 : (fit.width - width * fit.fitScale) / 2)
        y: (fit.height - height * fit.fitScale) / 2

        Repeater {
            id: runRepeater
            model: fit.runs.length
            Text {
                required property int index
                readonly property var run: fit.runs[index] || ({})
                // The runs before this one, from the line's start edge.
                readonly property real start: {
                    let sum = 0
                    const widths = row.metrics.widths
                    for (let i = 0; i < index && i < widths.length; ++i) sum += widths[i]
                    return sum
                }
                x: row.rtl ? row.width - start - implicitWidth : start
                y: row.metrics.ascent - baselineOffset
                textFormat: Text.PlainText
                text: run.t || ""
                color: run.c || "black"
                font.family: Theme.fontFamily
                font.pixelSize: Math.max(1, run.px || 1)
                font.bold: run.b === true
                font.letterSpacing: fit.letterSpacing
                wrapMode: Text.NoWrap
            }
        }
    }
}
