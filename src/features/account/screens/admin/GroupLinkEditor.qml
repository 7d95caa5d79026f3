import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account.Admin

// The link of the WhatsApp group that users see as a join button on the contact card.
Card {
    id: editor
    objectName: "groupLinkCard"
    readonly property alias controller: link
    padding: 14
    implicitHeight: column.implicitHeight + 28

    GroupLinkController { id: link }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 10
        RowLayout {
            spacing: 8
            Icon { name: "groups"; size: 20; color: "#25D366" }
            AppText {
                text: "رابط قروب واتساب"
                textStyle: Theme.titleSmall
            }
        }
        AppText {
            Layout.fillWidth: true
            text: "يظهر للمستخدمين كزر «انضم لقروب تافكس برو» في شاشة التواصل — اتركه فارغاً لإخفائه."
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
        }
        TextField {
            objectName: "groupLinkField"
            Layout.fillWidth: true
            label: "رابط القروب"
            placeholderText: "https://chat.whatsapp.com/…"
            leftToRight: true
            inputMethodHints: Qt.ImhUrlCharactersOnly
            text: link.link
            onTextEdited: link.link = text
        }
        Button {
            objectName: "saveGroupLink"
            Layout.alignment: Qt.AlignLeft
            text: "حفظ الرابط"
            iconName: link.busy ? "" : "save"
            enabled: !link.busy
            onClicked: link.save()
            BusyIndicator {
                visible: link.busy
                running: visible
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                x: parent.mirrored ? parent.width - width - 16 : 16
            }
        }
    }
}
