import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

// A dialog: radius 22, title 16/1.35/700 in on-surface, content 13/1.5 in on-surface variant.
T.Dialog {
    id: control
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    padding: 24
    topPadding: 8
    modal: true
    font: Theme.textStyle(13, 1.5).font
    palette.windowText: Theme.onSurfaceVariant

    background: Item {
        Shadow { anchors.fill: parent; radius: 22; elevation: 3 }
        Rectangle { anchors.fill: parent; radius: 22; color: Theme.popupFill }
    }
    header: AppText {
        visible: control.title !== ""
        text: control.title
        textStyle: Theme.textStyle(16, 1.35, 700)
        padding: 24
        bottomPadding: 8
    }
    footer: DialogButtonBox {
        visible: count > 0
    }
    T.Overlay.modal: Rectangle { color: Theme.alpha("#000000", 0.4) }
}
