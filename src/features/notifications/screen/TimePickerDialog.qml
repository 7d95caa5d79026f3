import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// A 24-hour time picker: hour and minute wheels, "تم" and "إلغاء". The wheels read left to
// right (hour, then minute), as the time is written.
Dialog {
    id: dialog
    objectName: "timePickerDialog"
    property int hour: 0
    property int minute: 0
    signal picked(int hour, int minute)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 320, 320)
    title: "وقت الملخص"

    function two(n) { return (n < 10 ? "0" : "") + n }

    onAboutToShow: {
        hours.currentIndex = dialog.hour
        minutes.currentIndex = dialog.minute
    }

    contentItem: Item {
        implicitHeight: 200
        RowLayout {
            anchors.centerIn: parent
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            spacing: 8
            Tumbler {
                id: hours
                objectName: "hourTumbler"
                model: 24
                visibleItemCount: 5
                implicitWidth: 72
                delegate: AppText {
                    text: dialog.two(modelData)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textStyle: Theme.textStyle(22, 1.2, Tumbler.displacement === 0 ? 700 : 400)
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / (hours.visibleItemCount / 2)
                    color: Tumbler.displacement === 0 ? Theme.primary : Theme.onSurface
                }
            }
            AppText { text: ":"; textStyle: Theme.textStyle(24, 1.2, 700) }
            Tumbler {
                id: minutes
                objectName: "minuteTumbler"
                model: 60
                visibleItemCount: 5
                implicitWidth: 72
                delegate: AppText {
                    text: dialog.two(modelData)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textStyle: Theme.textStyle(22, 1.2, Tumbler.displacement === 0 ? 700 : 400)
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / (minutes.visibleItemCount / 2)
                    color: Tumbler.displacement === 0 ? Theme.primary : Theme.onSurface
                }
            }
        }
    }

    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Button {
            objectName: "timeDone"
            text: "تم"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        Button {
            objectName: "timeCancel"
            kind: "text"
            text: "إلغاء"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    onAccepted: picked(hours.currentIndex, minutes.currentIndex)
}
