import QtQuick
import Tavix.Theme
import Tavix.Account

// Opens one of the account's sheets over an empty screen: "secrets" or "receipt".
Rectangle {
    id: root
    property string which: "secrets"
    color: Theme.surface
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    // Once the view has its window.
    Timer {
        interval: 200
        running: true
        onTriggered: root.openSheet()
    }
    function openSheet() {
        if (which === "secrets") {
            AccountSheets.showRouterSecretsSheet(root, "كلمات مرور راوتراتي", "u1")
        } else {
            AccountSheets.showOpReceipt(root, {
                title: "تمّ تعديل الحدود", subject: "user-4821", operation: "تعديل الحدود",
                lines: [["الزمن", "3 ساعات"], ["البيانات", "2 GB"], ["المبلغ الإضافي", "500 ج"]],
                phone: "0912345678"
            })
        }
    }
}
