import QtQuick
import Tavix.UiKit

// A status pill for a card's trailing slot, its short text ("هامش 0%", a count) on one line.
// StatusPill caps its text by its parent's width; the slot takes the pill's own width, so that
// cap would shrink the text on every pass down to a wrapped stub. Here the pill's parent may be
// as wide as the window, and the slot still takes only the pill's width.
Item {
    id: slot
    property alias text: pill.text
    property alias statusColor: pill.statusColor
    property alias iconName: pill.iconName
    implicitWidth: pill.implicitWidth
    implicitHeight: pill.implicitHeight

    Item {
        width: Math.max(slot.Window.width, slot.width)
        height: slot.height
        StatusPill { id: pill; x: 0 }
    }
}
