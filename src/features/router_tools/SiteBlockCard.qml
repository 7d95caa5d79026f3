import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.RouterTools

// The blocked web sites of the router, with the field that adds one.
SectionCard {
    id: card
    objectName: "siteBlockCard"
    property Item host: card
    readonly property alias controller: ctl
    title: "حظر المواقع والتطبيقات"
    iconName: "block"
    accentColor: "#B4554D"

    BlockListController { id: ctl; kind: "sites"; host: card.host }
    Component.onCompleted: ctl.load()

    ColumnLayout {
        width: parent.width
        spacing: 10
        AppText {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            text: "اكتب نطاق الموقع (مثل example.com) ليُحجب عن كل عملاء الهوتسبوت. يشمل النطاقات الفرعية. قابل للرفع في أي وقت."
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                id: field
                objectName: "siteField"
                Layout.fillWidth: true
                placeholderText: "example.com"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                LayoutMirroring.enabled: false
                horizontalAlignment: TextInput.AlignLeft
                leftPadding: 36
                text: ctl.text
                onTextEdited: ctl.text = text
                onAccepted: ctl.add()
                Icon {
                    name: "language"
                    size: 18
                    color: Theme.onSurfaceVariant
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Button {
                objectName: "siteAdd"
                text: "حظر"
                icon.name: "add"
                enabled: !ctl.busy
                onClicked: ctl.add()
            }
        }
        BlockListRows {
            Layout.fillWidth: true
            controller: ctl
            rowIcon: "public_off"
            accent: card.accent
            emptyText: "لا توجد مواقع محظورة."
            removeIcon: "delete"
        }
    }
}
