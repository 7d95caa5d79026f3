import QtQuick
import Tavix.Theme

// One glyph of the Material icon font, named as in the icon set ("info", "arrow_back").
// Icons that point along the reading direction turn round in a mirrored (right-to-left) layout.
Text {
    id: icon
    property string name
    property real size: 24
    readonly property bool directional: [
        "arrow_back", "arrow_forward", "arrow_back_ios", "arrow_forward_ios", "chevron_left",
        "chevron_right", "navigate_before", "navigate_next", "keyboard_arrow_left",
        "keyboard_arrow_right", "last_page", "first_page", "send", "logout", "login", "reply",
        "redo", "undo", "open_in_new", "exit_to_app", "list", "sort", "read_more"
    ].indexOf(name) >= 0
    readonly property bool turned: directional && LayoutMirroring.enabled

    text: name
    font.family: Theme.iconFamily
    font.pixelSize: size
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    color: Theme.onSurface
    textFormat: Text.PlainText
    Accessible.ignored: true
    transform: Scale {
        origin.x: icon.width / 2
        xScale: icon.turned ? -1 : 1
    }
}
