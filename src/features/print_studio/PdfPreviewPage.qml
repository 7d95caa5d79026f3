import QtQuick
import QtQuick.Controls
import QtQuick.Pdf
import Tavix.Theme
import Tavix.UiKit

// The batch's card sheet, every page, with print and share for the same file.
Page {
    id: page
    objectName: "pdfPreviewPage"
    property url source
    property string fileName
    property var ctl

    function close() { if (StackView.view) StackView.view.pop() }
    Keys.onEscapePressed: close()
    Component.onDestruction: if (ctl) ctl.releasePreview(source)

    header: GradientHeader {
        compact: true
        title: page.title
        subtitle: page.fileName
        iconName: "picture_as_pdf"
        actions: [
            HeaderIconButton {
                objectName: "pdfPrint"
                iconName: "print"
                tooltip: "طباعة " + page.fileName
                pressAction: function() { page.ctl.exportSheet("print") }
            },
            HeaderIconButton {
                objectName: "pdfShare"
                iconName: "share"
                tooltip: "مشاركة " + page.fileName
                pressAction: function() { page.ctl.exportSheet("share") }
            },
            HeaderIconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { page.close() }
            }
        ]
    }
    background: Rectangle { color: Theme.surfaceContainerHighest }

    PdfDocument {
        id: document
        source: page.source
    }
    PdfMultiPageView {
        objectName: "pdfView"
        anchors.fill: parent
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        document: document
    }
}
