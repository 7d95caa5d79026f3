import QtQuick
import Tavix.Theme

// What a screen shows while its cloud switch is off.
Item {
    AppText {
        objectName: "featureOff"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "هذه الميزة غير مفعّلة حالياً."
        textStyle: Theme.bodyLarge
        color: Theme.onSurfaceVariant
    }
}
