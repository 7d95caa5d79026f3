import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

// The app bar: no fill of its own, no elevation; its title (16.5/1.3/700) is centred by the page.
T.ToolBar {
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(56, contentHeight + topPadding + bottomPadding)
    padding: 4
    font: Theme.textStyle(16.5, 1.3, 700).font
    background: Item {}
}
