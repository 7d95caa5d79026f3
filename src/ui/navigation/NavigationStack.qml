import QtQuick
import QtQuick.Controls
import Tavix.Navigation

// The application's page stack. Pages come through AppNavigator; one that cannot be built
// (a missing file, a QML error, a page that throws while it is created) opens as a page holding
// FriendlyErrorCard, and the reason goes to the log, so a tap never ends on a blank or on
// nothing at all.
StackView {
    id: stack
    // Whether this stack opens the pages AppNavigator asks for (the application's one does).
    property bool followsNavigator: true

    // Opens `page` (a route or a Component) with `properties`; returns the new page.
    function open(page, properties) {
        const component = page && typeof page.createObject === "function" ? page : Qt.createComponent(page)
        if (component.status === Component.Loading) {
            component.statusChanged.connect(function() {
                if (component.status !== Component.Loading)
                    stack.open(component, properties)
            })
            return null
        }
        if (component.status !== Component.Ready)
            return failed(page, component.errorString())
        const item = stack.push(component, properties || {})
        return item ? item : failed(page, "the page could not be created")
    }

    function failed(page, reason) {
        console.warn("navigator: page " + (page && page.url !== undefined ? page.url : page)
                     + " could not be opened: " + String(reason).trim())
        return stack.push(errorPage)
    }

    Component {
        id: errorPage
        PageLoadError { }
    }

    Connections {
        target: stack.followsNavigator ? AppNavigator : null
        function onPushRequested(page, properties) { stack.open(page, properties) }
        function onPopToRootRequested() { stack.pop(null) }
    }
}
