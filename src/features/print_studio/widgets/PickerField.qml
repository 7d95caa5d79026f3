import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.PrintStudio.Widgets

// A field that opens a picker the caller chooses; it answers taps while loading too.
LabeledField {
    id: picker
    property string value: ""
    property string placeholder: ""
    property bool loading: false
    signal tap()
    readonly property bool showsPlaceholder: StudioWidgets.isBlank(value)

    Rectangle {
        objectName: "pickerBox"
        width: picker.width
        height: Math.max(48, valueText.implicitHeight + 20)
        radius: 12
        color: Theme.inputFill
        border.width: 1
        border.color: picker.hasError ? Theme.error : Theme.outlineVariant
        Accessible.role: Accessible.Button
        Accessible.name: picker.label
        TapHandler { onTapped: picker.tap() }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 12
            width: parent.width - 24
            spacing: 8
            AppText {
                id: valueText
                objectName: "pickerValue"
                width: parent.width - 24
                anchors.verticalCenter: parent.verticalCenter
                // A Latin value ("30D") starts at the reading edge like an Arabic one.
                horizontalAlignment: Text.AlignLeft
                text: picker.showsPlaceholder ? picker.placeholder : picker.value
                textStyle: picker.showsPlaceholder ? Theme.textStyle(14, 1.35) : Theme.textStyle(14, 1.35, 700)
                color: picker.showsPlaceholder ? Theme.onSurfaceVariant : Theme.onSurface
                wrapMode: Text.NoWrap
                maximumLineCount: 1
            }
            BusyIndicator {
                visible: picker.loading
                width: 16
                height: 16
                running: picker.loading
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                visible: !picker.loading
                name: "arrow_drop_down"
                size: 16
                color: Theme.onSurfaceVariant
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
