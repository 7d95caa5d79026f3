import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// "معاينة PDF" and, twice as wide, "طباعة / تصدير"; drawn in white on the result banner.
RowLayout {
    id: actions
    property var ctl
    property bool onGradient: false
    spacing: 10
    Button {
        objectName: "pdfPreviewButton"
        visible: !actions.onGradient
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        kind: "outlined"
        iconName: "picture_as_pdf"
        text: "معاينة PDF"
        onClicked: actions.ctl.preparePreview()
    }
    PressableScale {
        objectName: "bannerPdfPreviewButton"
        visible: actions.onGradient
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 50
        tapAction: function() { actions.ctl.preparePreview() }
        Accessible.role: Accessible.Button
        Accessible.name: "معاينة PDF"
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.6)
            Row {
                anchors.centerIn: parent
                spacing: 6
                Icon { name: "picture_as_pdf"; size: 18; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                AppText {
                    text: "معاينة PDF"
                    textStyle: Theme.textStyle(13.5, 1.25, 700, "white")
                    maximumLineCount: 1
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
    StudioGradientButton {
        objectName: "exportButton"
        Layout.fillWidth: true
        Layout.preferredWidth: 2
        text: "طباعة / تصدير"
        iconName: "print"
        colors: actions.onGradient ? ["#0B7A53", "#19A974"] : ["#1E5CAD", "#6E73A8"]
        tapAction: function() { actions.ctl.prepareExportMenu() }
    }
}
