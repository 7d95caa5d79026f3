import QtQuick
import Tavix.Theme
import Tavix.UiKit

// The shimmering placeholder shown while a list loads: optional header tiles, then rows of an
// avatar and two lines of alternating widths.
Flickable {
    id: list
    property int rowCount: 6
    property real rowHeight: 64
    property var inset: null
    property bool header: false
    readonly property real leftInset: inset ? inset.left : 16
    readonly property real topInset: inset ? inset.top : 16
    readonly property real rightInset: inset ? inset.right : 16
    readonly property real bottomInset: inset ? inset.bottom : 24

    contentWidth: width
    contentHeight: Math.max(height + 1, column.implicitHeight + topInset + bottomInset)
    boundsBehavior: Flickable.DragOverBounds
    clip: true
    Accessible.role: Accessible.List
    Accessible.name: "جارٍ التحميل"

    Shimmer {
        x: list.leftInset
        y: list.topInset
        width: list.width - list.leftInset - list.rightInset
        height: column.implicitHeight
        Column {
            id: column
            width: parent.width
            spacing: 10
            Row {
                visible: list.header
                width: parent.width
                spacing: 10
                bottomPadding: 2
                SkeletonBox { width: (parent.width - 10) / 2; height: 64; radius: 14 }
                SkeletonBox { width: (parent.width - 10) / 2; height: 64; radius: 14 }
            }
            Repeater {
                model: list.rowCount
                Rectangle {
                    objectName: "skeletonRow"
                    readonly property var fractions: Kit.skeletonLineFractions(index)
                    width: column.width
                    height: list.rowHeight
                    radius: 18
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.alpha(Theme.outlineVariant, 0.35)
                    Row {
                        id: rowContent
                        x: 12
                        y: 12
                        width: parent.width - 24
                        height: parent.height - 24
                        spacing: 12
                        SkeletonBox { width: 42; height: 42; radius: 21; anchors.verticalCenter: parent.verticalCenter }
                        Item {
                            readonly property real remaining: rowContent.width - 42 - 12
                            width: remaining
                            height: 13 + 8 + 10
                            anchors.verticalCenter: parent.verticalCenter
                            // Both lines start at the start of the reading direction.
                            SkeletonBox { objectName: "skeletonLine"; anchors.left: parent.left; width: parent.remaining * fractions[0]; height: 13; radius: 8 }
                            SkeletonBox { objectName: "skeletonLine"; anchors.left: parent.left; y: 21; width: parent.remaining * fractions[1]; height: 10; radius: 8 }
                        }
                    }
                }
            }
        }
    }
}
