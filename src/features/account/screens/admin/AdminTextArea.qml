import QtQuick
import QtQuick.Controls
import Tavix.Theme

// A multi-line field that grows up to `lines` lines and scrolls beyond them; `edited` tells
// the text after every change the user makes.
Flickable {
    id: box
    signal edited(string text)
    property alias text: area.text
    property alias label: area.label
    property alias leftToRight: area.leftToRight
    property alias area: area
    property int lines: 3
    readonly property real lineHeight: Math.ceil(area.font.pixelSize * 1.45)

    implicitWidth: 200
    implicitHeight: Math.min(area.implicitHeight, area.topPadding + area.bottomPadding + lines * lineHeight)
    contentHeight: area.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar { }

    TextArea.flickable: TextArea {
        id: area
        objectName: box.objectName !== "" ? box.objectName + "Area" : ""
        onTextChanged: if (activeFocus) box.edited(text)
    }
}
