import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit

// Stands for the administration panel until it is part of the application.
Page {
    id: page
    objectName: "adminPanel"
    header: GradientHeader {
        compact: true
        title: "لوحة التحكم"
        iconName: "admin_panel_settings"
        actions: [
            HeaderIconButton {
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { if (page.StackView.view) page.StackView.view.pop() }
            }
        ]
    }
    background: Rectangle { color: Theme.surface }
    EmptyState {
        anchors.fill: parent
        iconName: "admin_panel_settings"
        title: "لوحة التحكم"
        subtitle: "المستخدمون • الرسائل"
    }
}
