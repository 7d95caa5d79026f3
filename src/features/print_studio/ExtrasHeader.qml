import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The folding header "خيارات إضافية": a tap anywhere on it opens or closes the extras under it
// (the design step, the free designer and the layout step).
PressableScale {
    id: header
    objectName: "extrasHeader"
    property bool open: false
    signal tap()
    tapAction: function() { header.tap() }
    Accessible.name: "خيارات إضافية"
    implicitHeight: card.implicitHeight

    Card {
        id: card
        width: header.width
        padding: 14
        radius: 16
        RowLayout {
            width: parent.width
            spacing: 12
            IconBox { iconName: "settings"; Layout.alignment: Qt.AlignVCenter }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppText {
                    Layout.fillWidth: true
                    text: "خيارات إضافية"
                    textStyle: Theme.textStyle(15, 1.35, 700)
                }
                AppText {
                    Layout.fillWidth: true
                    text: "تصميم الكارت وألوانه وتوزيع الصفحة — آخر اختياراتك محفوظة"
                    textStyle: Theme.textStyle(12, 1.4, 0)
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            Icon {
                objectName: "extrasArrow"
                name: header.open ? "keyboard_arrow_up" : "keyboard_arrow_down"
                size: 26
                color: Theme.onSurfaceVariant
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
}
