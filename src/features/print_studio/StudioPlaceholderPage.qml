import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit

// Stands for a screen of the studio that is not part of the application yet.
Page {
    id: page
    objectName: "studioPlaceholder"
    property string iconName: "info"
    function close() { if (StackView.view) StackView.view.pop() }
    Keys.onEscapePressed: close()
    header: GradientHeader {
        compact: true
        title: page.title
        iconName: page.iconName
        actions: [
            HeaderIconButton {
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { page.close() }
            }
        ]
    }
    background: Rectangle { color: Theme.surface }
    EmptyState {
        anchors.fill: parent
        iconName: page.iconName
        title: page.title
    }
}
