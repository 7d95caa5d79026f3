import QtQuick
import QtQuick.Layouts

// A part of a screen, built like any Loader from its component or source. When the part fails
// to build, FriendlyErrorCard stands centred in its place (inside a layout the part takes the
// card's height) while the rest of the screen keeps working; the toolkit writes the error to the
// console. The card is built only then.
Loader {
    id: part
    readonly property bool failed: status === Loader.Error

    Layout.preferredHeight: failed ? errorCard.implicitHeight + 16 : -1

    Loader {
        id: errorCard
        anchors.centerIn: parent
        width: item ? Math.min(item.implicitWidth, Math.max(part.width - 32, 0) || item.implicitWidth) : 0
        active: part.failed
        sourceComponent: FriendlyErrorCard { }
    }
}
