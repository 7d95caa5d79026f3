import QtQuick
import Tavix.Theme
import Tavix.PrintStudio.Widgets

// One card drawn on screen in its design's look: exactly `width` × `height`. Every number, text
// and colour comes from CardPreviewModel; this view only places and paints them.
Item {
    id: card
    // The design as its stored JSON text, and the card in the vault's row form.
    property string settings: ""
    property var cardData: ({})
    property var backgroundImage
    property var logoImage
    property string timeMode: "usage"
    property string windowLabel: ""
    readonly property alias previewModel: m

    readonly property var box: m.box
    readonly property var band: m.band
    readonly property real inset: box.padding + box.safeArea

    CardPreviewModel {
        id: m
        settingsJson: card.settings
        card: card.cardData
        boxWidth: card.width
        boxHeight: card.height
        backgroundImage: card.backgroundImage
        logoImage: card.logoImage
        timeMode: card.timeMode
        windowLabel: card.windowLabel
    }

    CardBoxItem {
        anchors.fill: parent
        fill: card.box.fill
        gradient: card.box.gradient
        gradientTo: card.box.gradientTo
        radius: card.box.radius
        borderColor: card.box.border
        borderWidth: card.box.borderWidth
        showBorder: card.box.showBorder
    }
    CardPictureItem {
        anchors.fill: parent
        visible: m.hasBackground
        bytes: card.backgroundImage
        cover: true
        radius: card.box.radius
        pictureOpacity: card.box.backgroundOpacity
    }
    CardMotifItem {
        anchors.fill: parent
        visible: m.motif !== 0
        motif: m.motif
        color: m.accentColor
        radius: card.box.radius
    }

    // The content: plain, under a header band, beside a ticket stub or beside a side band.
    Item {
        id: content
        anchors.fill: parent

        // Header band: the band across the top and the body under it.
        Item {
            visible: m.contentLayout === "headerBand"
            anchors.fill: parent
            anchors.margins: card.box.safeArea
            Item {
                id: headerBand
                width: parent.width
                height: card.band.height || 0
                transform: Translate { x: card.band.dx || 0; y: card.band.dy || 0 }
                Rectangle { anchors.fill: parent; radius: card.box.radius; color: m.accentColor }
                Rectangle {
                    width: parent.width
                    height: parent.height / 2
                    anchors.bottom: parent.bottom
                    color: m.accentColor
                }
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    spacing: bandLogo.visible ? 4 : 0
                    FitText {
                        width: parent.width - (bandLogo.visible ? bandLogo.width + 4 : 0)
                        height: parent.height
                        line: card.band.name || ({})
                        unit: m.unit
                        alignment: Qt.AlignRight
                    }
                    CardPictureItem {
                        id: bandLogo
                        visible: card.band.logo === true
                        bytes: card.logoImage
                        cover: false
                        height: card.band.logoHeight || 0
                        width: visible ? height * aspect : 0
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            CardBody {
                anchors.top: headerBand.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: card.box.padding
                model: m
                logoImage: card.logoImage
            }
        }

        // Ticket stub at the start edge, a divider, then the body.
        Row {
            visible: m.contentLayout === "ticketStub"
            anchors.fill: parent
            anchors.margins: card.box.safeArea
            Item {
                id: stub
                width: card.band.width || 0
                height: parent.height
                Rectangle { anchors.fill: parent; radius: card.box.radius; color: card.band.fill || "transparent" }
                Rectangle {
                    width: parent.width / 2
                    height: parent.height
                    anchors.right: parent.right
                    color: card.band.fill || "transparent"
                }
                FitText {
                    anchors.fill: parent
                    anchors.margins: 1
                    line: card.band.name || ({})
                    unit: m.unit
                }
            }
            Rectangle { width: 0.6; height: parent.height; color: card.box.border }
            Item {
                width: parent.width - stub.width - 0.6
                height: parent.height
                CardBody {
                    anchors.fill: parent
                    anchors.margins: card.box.padding
                    model: m
                    logoImage: card.logoImage
                }
            }
        }

        // Side band at the start edge with the turned network name or the logo.
        Row {
            visible: m.contentLayout === "sideBand"
            anchors.fill: parent
            Item {
                id: side
                width: card.band.width || 0
                height: parent.height
                Rectangle { anchors.fill: parent; radius: card.box.radius; color: m.accentColor }
                Rectangle {
                    width: parent.width / 2
                    height: parent.height
                    anchors.right: parent.right
                    color: m.accentColor
                }
                FitText {
                    // Laid out along the band's height, then turned to read from bottom to top.
                    width: side.height - 4
                    height: side.width
                    anchors.centerIn: parent
                    rotation: -90
                    line: card.band.name || ({})
                    unit: m.unit
                }
                CardPictureItem {
                    visible: card.band.logo === true
                    bytes: card.logoImage
                    cover: false
                    width: card.band.logoWidth || 0
                    height: width / aspect
                    anchors.centerIn: parent
                }
            }
            Item {
                width: parent.width - side.width
                height: parent.height
                CardBody {
                    anchors.fill: parent
                    anchors.margins: card.inset
                    model: m
                    logoImage: card.logoImage
                }
            }
        }

        CardBody {
            visible: m.contentLayout === "plain"
            anchors.fill: parent
            anchors.margins: card.inset
            model: m
            logoImage: card.logoImage
        }
    }

    DashedFrameItem {
        anchors.fill: parent
        visible: m.frameStyle === "dashed"
        color: m.accentColor
        radius: card.box.radius
    }
    Rectangle {
        visible: m.frameStyle === "doubleLine"
        anchors.fill: parent
        anchors.margins: 3
        color: "transparent"
        border.width: 0.6
        border.color: m.accentColor
        radius: card.box.innerRadius
    }
    Rectangle {
        id: qrBox
        objectName: "qrBox"
        visible: m.qrVisible
        width: m.qrSide
        height: m.qrSide
        x: card.width - width - (card.inset + 1)
        y: card.height - height - (card.inset + 1)
        color: "white"
        border.width: 0.3
        border.color: "#BDBDBD"
        radius: 2
        QrCodeItem {
            objectName: "qrCode"
            anchors.fill: parent
            anchors.margins: 0.07 * qrBox.width
            payload: m.qrPayload
        }
    }
}
