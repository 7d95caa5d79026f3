pragma Singleton
import QtQuick
import Tavix.Routers

// Opens the router sheets over any screen: the switcher, and the refresh and remote access
// tools (these refuse a guest with the offer to create an account). Each sheet is made for one
// opening and destroyed once closed, which forgets everything it held.
QtObject {
    function open(url, parent) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return null
        }
        const sheet = component.createObject(parent)
        // The sheet's own method: a sheet torn down with its window (which closes it) is not
        // reached again through a closure.
        sheet.closed.connect(sheet.destroy)
        sheet.open()
        return sheet
    }
    function openRouterSwitcher(parent) {
        return open("qrc:/Tavix/Routers/RouterSwitcherSheet.qml", parent)
    }
    function openRouterRefreshSheet(parent) {
        if (RouterTools.blockGuest()) return null
        return open("qrc:/Tavix/Routers/RouterRefreshSheet.qml", parent)
    }
    function openRemoteAccessSheet(parent) {
        if (RouterTools.blockGuest()) return null
        return open("qrc:/Tavix/Routers/RemoteAccessSheet.qml", parent)
    }
}
