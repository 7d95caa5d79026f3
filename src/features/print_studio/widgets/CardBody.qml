import QtQuick
import Tavix.PrintStudio.Widgets

// The body column of a card: centred, or spread evenly over the height; scaled down as a whole
// when it does not fit.
Item {
    id: body
    property CardPreviewModel model
    property var logoImage
    clip: false

    readonly property var pieces: model ? model.pieces : []
    readonly property real natural: {
        let sum = 0
        for (let i = 0; i < repeater.count; ++i) {
            const item = repeater.itemAt(i)
            if (item) sum += item.implicitHeight
        }
        return sum
    }
    readonly property real fitScale: natural > height && natural > 0 ? height / natural : 1
    readonly property real gap: model && model.centered ? 0 : Math.max(0, (height - natural) / (pieces.length + 1))

    Column {
        id: column
        width: body.width
        spacing: body.gap
        topPadding: body.gap
        y: body.model && body.model.centered ? Math.max(0, (body.height - body.natural) / 2) : 0
        scale: body.fitScale
        transformOrigin: Item.Top
        // One delegate per piece, kept while the design changes: each reads its own piece again.
        Repeater {
            id: repeater
            model: body.pieces.length
            CardFieldItem {
                required property int index
                width: column.width
                height: implicitHeight
                spec: body.pieces[index] || ({})
                unit: body.model ? body.model.unit : 1
                logoImage: body.logoImage
            }
        }
    }
}
