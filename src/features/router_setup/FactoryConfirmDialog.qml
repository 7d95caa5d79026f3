import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The wipe is confirmed only by typing the router's name; "امسح وبرمج" is the one way on.
Dialog {
    id: dialog
    objectName: "factoryConfirmDialog"
    property var controller: null
    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    title: "مسح الراوتر وبرمجته من الصفر؟"
    onClosed: destroy()

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 10
        AppText {
            Layout.fillWidth: true
            text: "كل برمجة الراوتر الحالية تُستبدل: الشبكات والهوتسبوت والسكربتات والكروت الموجودة عليه. تُحفظ نسخة احتياطية على الراوتر قبل المسح، ويبقى مستخدم الدخول وكلمة مروره."
            textStyle: Theme.bodyMedium
            wrapMode: Text.Wrap
        }
        AppText {
            objectName: "confirmAfter"
            Layout.fillWidth: true
            text: dialog.controller ? dialog.controller.confirmAfter : ""
            textStyle: Theme.bodyMedium
            wrapMode: Text.Wrap
        }
        AppText {
            objectName: "confirmPrompt"
            Layout.fillWidth: true
            text: dialog.controller ? dialog.controller.confirmPrompt : ""
            textStyle: Theme.textStyle(13, 1.5, 700)
            wrapMode: Text.Wrap
        }
        TextField {
            id: typed
            objectName: "typedName"
            Layout.fillWidth: true
        }
    }
    footer: DialogButtonBox {
        LayoutMirroring.enabled: true
        Button {
            objectName: "cancelButton"
            text: "إلغاء"
            flat: true
            onClicked: dialog.close()
        }
        DangerButton {
            objectName: "wipeButton"
            text: "امسح وبرمج"
            danger: true
            enabled: dialog.controller !== null && dialog.controller.nameMatches(typed.text)
            onClicked: { dialog.close(); dialog.confirmed() }
        }
    }
}
