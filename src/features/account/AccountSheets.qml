pragma Singleton
import QtQuick
import Tavix.Account

// Opens the account's sheets over any screen: the router logins of an account and the receipt
// of a finished operation. Each sheet is made for one opening and destroyed once closed.
QtObject {
    function open(url, parent, properties) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return null
        }
        const sheet = component.createObject(parent, properties)
        // The sheet's own method: a sheet torn down with its window (which closes it) is not
        // reached again through a closure.
        sheet.closed.connect(sheet.destroy)
        sheet.open()
        return sheet
    }
    // The router list passes "كلمات مرور راوتراتي" and the signed-in user's id.
    function showRouterSecretsSheet(parent, title, uid) {
        if (!uid) return null
        return open("qrc:/Tavix/Account/RouterSecretsSheet.qml", parent, { title: title, uid: uid })
    }
    // `receipt`: { title, subject, operation, lines: [[label, value], …], phone, reference }.
    function showOpReceipt(parent, receipt) {
        return open("qrc:/Tavix/Account/ReceiptSheet.qml", parent, { receipt: receipt })
    }
}
