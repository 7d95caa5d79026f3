import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.PrintStudio
import Tavix.PrintStudio.Widgets

// One page of the card sheet on the whole window, zoomed up to five times (wheel or pinch) and
// panned by dragging; it follows the studio, so a page changed here or in the layout step shows
// in both.
Page {
    id: page
    objectName: "fullPagePreview"
    property var ctl
    property real zoom: 1
    readonly property real maxZoom: 5
    readonly property real pageWidth: Math.max(200, Math.min(700, page.width - 24))

    function close() { if (StackView.view) StackView.view.pop() }
    Keys.onEscapePressed: close()

    LayoutStepView { id: lv }

    // Zooms to `next` keeping the point (px, py) of the view where it is.
    function zoomAt(next, px, py) {
        const z = Math.max(1, Math.min(maxZoom, next))
        if (z === zoom) return
        const cx = (flick.contentX + px - holder.x) / zoom
        const cy = (flick.contentY + py - holder.y) / zoom
        zoom = z
        flick.contentX = Math.max(0, Math.min(flick.contentWidth - flick.width, cx * z + holder.x - px))
        flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, cy * z + holder.y - py))
    }

    header: GradientHeader {
        compact: true
        title: lv.fullScreenTitle
        iconName: "description"
        actions: [
            HeaderIconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { page.close() }
            }
        ]
    }
    background: Rectangle { color: Theme.surfaceContainerHighest }

    Flickable {
        id: flick
        objectName: "pageZoomView"
        anchors.fill: parent
        clip: true
        contentWidth: Math.max(width, holder.width * page.zoom)
        contentHeight: Math.max(height, holder.height * page.zoom)
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator { }
        ScrollIndicator.horizontal: ScrollIndicator { }

        Item {
            id: holder
            LayoutMirroring.enabled: false
            width: page.pageWidth + 24
            height: preview.implicitHeight + 24
            x: Math.max(0, (flick.width - width * page.zoom) / 2)
            y: Math.max(0, (flick.height - height * page.zoom) / 2)
            scale: page.zoom
            transformOrigin: Item.TopLeft
            PagePreview {
                id: preview
                objectName: "fullPage"
                LayoutMirroring.enabled: true
                LayoutMirroring.childrenInherit: true
                x: 12
                y: 12
                width: page.pageWidth
                settings: page.ctl ? page.ctl.settingsJson : ""
                cards: lv.pageCards
                pageIndex: lv.page
                pageCount: lv.pageCount
                title: lv.pageTitle
                backgroundImage: page.ctl ? page.ctl.backgroundImage : undefined
                logoImage: page.ctl ? page.ctl.logoImage : undefined
                timeMode: page.ctl ? page.ctl.previewTimeMode : "usage"
                windowLabel: ""
            }
        }
        WheelHandler {
            target: null
            onWheel: function(event) {
                const steps = event.angleDelta.y / 120
                page.zoomAt(page.zoom * Math.pow(1.25, steps), point.position.x - flick.contentX,
                            point.position.y - flick.contentY)
            }
        }
        PinchHandler {
            id: pinch
            target: null
            property real startZoom: 1
            onActiveChanged: if (active) startZoom = page.zoom
            onActiveScaleChanged: page.zoomAt(startZoom * activeScale, centroid.position.x - flick.contentX,
                                              centroid.position.y - flick.contentY)
        }
    }

    footer: Rectangle {
        visible: lv.pageCount >= 2
        implicitHeight: visible ? 64 : 0
        color: Theme.surface
        Row {
            anchors.centerIn: parent
            spacing: 12
            Button {
                objectName: "fullPageBack"
                kind: "tonal"
                iconName: "chevron_right"
                enabled: lv.canGoBack
                onClicked: lv.goBack()
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: lv.pageText
                textStyle: Theme.textStyle(14, 1.25, 700)
            }
            Button {
                objectName: "fullPageOn"
                kind: "tonal"
                iconName: "chevron_left"
                enabled: lv.canGoOn
                onClicked: lv.goOn()
            }
        }
    }
}
