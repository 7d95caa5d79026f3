import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit

// Stands for a page that could not be built: the friendly error card and a way back.
Page {
    id: page
    objectName: "pageLoadError"
    function close() { if (StackView.view && StackView.view.depth > 1) StackView.view.pop() }
    Keys.onEscapePressed: close()
    header: GradientHeader {
        compact: true
        title: "تعذّر فتح الصفحة"
        iconName: "error_outline"
        actions: [
            HeaderIconButton {
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { page.close() }
            }
        ]
    }
    background: Rectangle { color: Theme.surface }
    FriendlyErrorCard {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(page.width - 32, 0) || implicitWidth)
    }
}
