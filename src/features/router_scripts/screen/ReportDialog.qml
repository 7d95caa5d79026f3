import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.RouterScripts.Screen

// The expiry report as selectable text, with copy and share; it stays open after either.
Dialog {
    id: dialog
    objectName: "reportDialog"
    required property RouterScriptsController controller
    property string report
    title: "تقرير تشخيص الفصل"
    modal: true
    width: Math.min(parent ? parent.width - 48 : 720, 720)
    height: Math.min(parent ? parent.height - 48 : 640, 640)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    header: AppText {
        LayoutMirroring.enabled: true
        text: dialog.title
        textStyle: Theme.textStyle(16, 1.35, 700)
        padding: 24
        bottomPadding: 8
    }

    contentItem: Flickable {
        id: scroller
        LayoutMirroring.enabled: true
        clip: true
        contentWidth: width
        contentHeight: reportText.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator { }
        TextEdit {
            id: reportText
            objectName: "reportText"
            width: scroller.width
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            horizontalAlignment: TextEdit.AlignRight
            font: Theme.textStyle(12.5, 1.5).font
            color: Theme.onSurface
            selectionColor: Theme.alpha(Theme.primary, 0.3)
            text: dialog.report
        }
    }

    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Button {
            objectName: "copyReport"
            kind: "text"
            iconName: "content_copy"
            text: "نسخ"
            onClicked: dialog.controller.copyReport(dialog.report)
        }
        Button {
            objectName: "shareReport"
            iconName: "share"
            text: "إرسال"
            onClicked: dialog.controller.shareReport(dialog.report)
        }
    }
}
