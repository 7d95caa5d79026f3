import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit

// Stands for the router connection settings screen until it is part of the build.
Page {
    id: screen
    header: GradientHeader {
        compact: true
        title: "إعدادات الراوتر"
        iconName: "router"
        actions: [
            HeaderIconButton {
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { if (screen.StackView.view) screen.StackView.view.pop() }
            }
        ]
    }
    background: Rectangle { color: Theme.surface }
    EmptyState {
        anchors.fill: parent
        iconName: "router"
        title: "إعدادات الراوتر"
    }
}
