import QtQuick
import Tavix.Theme
import Tavix.UiKit
import Tavix.PrintStudio.Widgets

// One page of the card sheet at `width`, placed as the PDF places it: the cards in their cells,
// the crop marks and the footer on a white page with a soft shadow. A layout that does not fit
// its paper shows the geometry's message instead.
Item {
    id: page
    property string settings: ""
    // The page's cards in sheet order, each in the vault's row form.
    property var cards: []
    property int pageIndex: 0
    property int pageCount: 1
    property string title: ""
    property var backgroundImage
    property var logoImage
    property string timeMode: "usage"
    property string windowLabel: ""
    readonly property alias pageModel: pm
    readonly property bool failed: pm.error !== ""

    implicitHeight: failed ? errorCard.implicitHeight : pm.pageHeight

    PagePreviewModel {
        id: pm
        settingsJson: page.settings
        cards: page.cards
        pageIndex: page.pageIndex
        pageCount: page.pageCount
        title: page.title
        pageWidth: page.width
    }

    ErrorCard {
        id: errorCard
        objectName: "pageError"
        visible: page.failed
        width: page.width
        dense: true
        title: pm.error
    }

    Shadow {
        visible: !page.failed
        anchors.fill: sheet
        radius: 0
        elevation: 2
        color: "#42000000"
    }
    Rectangle {
        id: sheet
        objectName: "pageSheet"
        visible: !page.failed
        width: page.width
        height: pm.pageHeight
        color: "white"
        // Cells and footer are in page coordinates: the geometry already runs right to left.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Repeater {
            model: pm.cellCount
            Item {
                id: cellItem
                required property int index
                // Read again at every rebuild of the page (all of the model's values change together).
                readonly property var cell: pm.scale, pm.cellAt(index)
                x: cell.x
                y: cell.y
                width: cell.width
                height: cell.height
                CardLivePreview {
                    // Drawn at 2 pixels per point and scaled into the cell.
                    width: cellItem.cell.boxWidth
                    height: cellItem.cell.boxHeight
                    scale: Math.min(parent.width / width, parent.height / height)
                    transformOrigin: Item.TopLeft
                    LayoutMirroring.enabled: true
                    LayoutMirroring.childrenInherit: true
                    settings: page.settings
                    cardData: cellItem.cell.card
                    backgroundImage: page.backgroundImage
                    logoImage: page.logoImage
                    timeMode: page.timeMode
                    windowLabel: page.windowLabel
                }
            }
        }
        CropMarksItem {
            anchors.fill: parent
            visible: pm.cropMarks
            ticks: pm.ticks
        }
        Item {
            objectName: "pageFooter"
            visible: pm.showFooter
            x: pm.footer.x || 0
            y: pm.footer.y || 0
            width: pm.footer.width || 0
            height: footerStart.implicitHeight
            FitText {
                id: footerStart
                width: parent.width / 2
                height: implicitHeight
                anchors.right: parent.right
                alignment: Qt.AlignRight
                plain: true
                text: pm.footer.start || ""
                color: "#757575"
                pixelSize: 4 * (pm.footer.fontSize || 1)
            }
            FitText {
                width: parent.width / 2
                height: implicitHeight
                anchors.left: parent.left
                alignment: Qt.AlignLeft
                plain: true
                text: pm.footer.end || ""
                color: "#757575"
                pixelSize: 4 * (pm.footer.fontSize || 1)
            }
        }
    }
}
