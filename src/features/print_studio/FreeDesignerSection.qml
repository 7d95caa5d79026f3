import QtQuick

// The free designer under the design step: built while the extras are open.
Item {
    id: section
    objectName: "freeDesignerSection"
    property Item studio
    readonly property var ctl: studio ? studio.ctl : null
    implicitHeight: 0
}
