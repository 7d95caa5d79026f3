import QtQuick

// Step 3 "التوزيع والطباعة": built while the extras are open, after the free designer.
Item {
    id: step
    objectName: "layoutStep"
    property Item studio
    readonly property var ctl: studio ? studio.ctl : null
    implicitHeight: 0
}
