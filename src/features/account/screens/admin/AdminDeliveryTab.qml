import QtQuick
import Tavix.Theme
import Tavix.UiKit

// The card delivery tab of administrators; the delivery to clients' routers is not part of the
// application yet.
Item {
    objectName: "adminDeliveryTab"
    EmptyState {
        anchors.fill: parent
        iconName: "send"
        title: "إرسال كروت"
        subtitle: "إرسال الكروت إلى راوترات العملاء غير متاح في هذا الإصدار بعد."
    }
}
