import QtQuick
import QtQuick.Window

// Builds its component with the height of the on-screen keyboard (logical pixels, 0 when none
// covers the window) and builds it again whenever that height changes.
Item {
    id: builder
    property Component builder
    readonly property real keyboardHeight: {
        const rect = Qt.inputMethod.keyboardRectangle
        const ratio = Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
        return Qt.inputMethod.visible && rect ? rect.height / ratio : 0
    }
    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight
    onKeyboardHeightChanged: {
        loader.sourceComponent = undefined
        loader.sourceComponent = builder.builder
    }
    PartLoader {
        id: loader
        anchors.fill: parent
        sourceComponent: builder.builder
        onLoaded: if (item.keyboardHeight !== undefined) item.keyboardHeight = Qt.binding(() => builder.keyboardHeight)
    }
}
