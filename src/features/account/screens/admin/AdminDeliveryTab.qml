import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account.Admin

// The card delivery tab of administrators: the encryption key card at the top; the delivery to
// clients' routers is not part of the application yet.
Item {
    objectName: "adminDeliveryTab"

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 16
            FadeSlideIn {
                Layout.fillWidth: true
                implicitHeight: keyCard.implicitHeight
                AdminKeyCard { id: keyCard; width: parent.width }
            }
            EmptyState {
                Layout.fillWidth: true
                Layout.preferredHeight: 260
                iconName: "send"
                title: "إرسال كروت"
                subtitle: "إرسال الكروت إلى راوترات العملاء غير متاح في هذا الإصدار بعد."
            }
        }
    }
}
