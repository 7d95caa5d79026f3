import QtQuick

// The cashier gate: shows the cashier screen instead of the application while cashier mode is
// on. The cashier belongs to the sales feature; until it is part of the build the gate shows
// the application unchanged.
Item {
    id: gate
    default property alias content: holder.data
    Item {
        id: holder
        anchors.fill: parent
    }
}
