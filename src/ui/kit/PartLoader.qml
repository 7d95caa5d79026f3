import QtQuick

// A part of a screen, built like any Loader from its component or source. When the part fails
// to build, FriendlyErrorCard stands centred in its place and the rest of the screen keeps
// working; the toolkit writes the error to the console.
Loader {
    id: part
    readonly property bool failed: status === Loader.Error

    FriendlyErrorCard {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(part.width - 32, 0) || implicitWidth)
        visible: part.failed
    }
}
