import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit

// Stands for a tab whose screen is not part of this build yet: its title in the header.
Page {
    id: tab
    property string iconName: "dashboard"
    property bool tabActive: true
    property real safeTop: 0

    header: GradientHeader {
        title: tab.title
        iconName: tab.iconName
        topInset: tab.safeTop
        badges: DataSourceChip { }
    }
    background: Rectangle { color: Theme.surface }

    EmptyState {
        anchors.fill: parent
        iconName: tab.iconName
        title: tab.title
    }
}
