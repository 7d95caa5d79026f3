import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

T.Popup {
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    padding: 12
    background: Rectangle {
        radius: 14
        color: Theme.popupFill
        border.width: 1
        border.color: Theme.cardBorder
    }
}
