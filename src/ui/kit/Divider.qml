import QtQuick
import Tavix.Theme

// A thin divider in outline variant at 0.4.
Rectangle {
    implicitWidth: 100
    implicitHeight: 1
    color: Theme.divider
}
