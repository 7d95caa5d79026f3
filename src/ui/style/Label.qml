import QtQuick
import QtQuick.Templates as T
import Tavix.Theme

T.Label {
    color: Theme.onSurface
    linkColor: Theme.primary
}
