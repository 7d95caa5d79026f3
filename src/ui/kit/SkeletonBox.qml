import QtQuick
import Tavix.Theme

// A placeholder box in on-surface at 0.08.
Rectangle {
    implicitWidth: 80
    implicitHeight: 13
    radius: 8
    color: Theme.alpha(Theme.onSurface, 0.08)
}
