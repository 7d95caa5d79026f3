import QtQuick

// An always-scrollable list holding one ErrorCard (so pull-to-refresh still works over it).
Flickable {
    id: list
    property alias title: errorCard.title
    property alias message: errorCard.message
    property alias details: errorCard.details
    property alias onRetry: errorCard.onRetry
    contentWidth: width
    contentHeight: Math.max(height + 1, errorCard.implicitHeight)
    boundsBehavior: Flickable.DragOverBounds
    ErrorCard {
        id: errorCard
        width: list.width
        iconName: "error_outline"
    }
}
