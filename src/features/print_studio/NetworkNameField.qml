import QtQuick
import QtQuick.Controls
import Tavix.PrintStudio.Widgets

// The network name printed on the cards, between the cards step and the extras header. The
// field starts from the design's name and then keeps its own text.
LabeledGroup {
    id: group
    property Item studio
    readonly property var ctl: studio ? studio.ctl : null
    title: "اسم الشبكة على الكروت"
    iconName: "wifi"
    TextField {
        id: field
        objectName: "networkNameField"
        width: group.width
        prefixIconName: "badge"
        placeholderText: "مثال: شبكة النور"
        onTextEdited: group.ctl.setNetworkName(text)
        Component.onCompleted: text = group.ctl.networkName
    }
}
