import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Pdf
import Tavix.Theme
import Tavix.UiKit

// The reprint's document before it goes out: its pages, and save, share and print in the title
// bar. Only the first successful one of them counts as a printing of the batch.
Page {
    id: page
    objectName: "reprintPreview"
    required property var details
    property string fileName
    property int pages: 0

    function close() { if (StackView.view && StackView.view.depth > 1) StackView.view.pop() }
    Component.onDestruction: details.closePreview()
    Keys.onEscapePressed: page.close()
    Keys.onBackPressed: page.close()
    background: Rectangle { color: Theme.surfaceContainerHighest }

    header: GradientHeader {
        compact: true
        title: page.title
        subtitle: page.fileName
        iconName: "print"
        actions: [
            HeaderIconButton {
                iconName: "arrow_back"; tooltip: "رجوع"
                pressAction: function() { page.close() }
            },
            HeaderIconButton {
                objectName: "previewSave"
                iconName: "save_alt"; tooltip: "حفظ"
                pressAction: function() { page.details.savePreview() }
            },
            HeaderIconButton {
                objectName: "previewShare"
                iconName: "share"; tooltip: "مشاركة"
                pressAction: function() { page.details.sharePreview() }
            },
            HeaderIconButton {
                objectName: "previewPrint"
                iconName: "print"; tooltip: "طباعة"
                pressAction: function() { page.details.printPreview() }
            }
        ]
    }

    PdfDocument {
        id: document
        source: page.details.previewUrl
    }
    PdfMultiPageView {
        objectName: "previewPages"
        anchors.fill: parent
        document: document
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
    }
}
