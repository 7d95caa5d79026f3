import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The automatic router backups: on or off, how often, how many are kept, and which kinds.
// Shown only where backups can be kept on this computer.
SectionCard {
    id: card
    objectName: "autoBackupCard"
    property var controller
    // Left out of the columns when nothing can be kept locally.
    property bool spacer: controller ? !controller.canSaveLocally : false
    onSpacerChanged: if (parent && parent.relayout) parent.relayout()
    title: "النسخ التلقائي"
    iconName: "schedule"
    accentColor: Theme.success()
    readonly property Item onPill: StatusPill {
        objectName: "autoOn"
        text: "مفعّل"
        iconName: "check"
        statusColor: Theme.success()
    }
    trailing: card.controller.autoEnabled ? onPill : null

    ColumnLayout {
        width: parent.width
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon {
                name: "schedule"
                size: 20
                color: card.controller.autoEnabled ? Theme.info() : Theme.onSurfaceVariant
            }
            SwitchRow {
                objectName: "autoEnabled"
                Layout.fillWidth: true
                title: "نسخ تلقائي أثناء عمل التطبيق"
                checked: card.controller.autoEnabled
                enabled: !card.controller.busy
                onToggledTo: function(on) { card.controller.setAutoEnabled(on) }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppText { text: "كل"; textStyle: Theme.titleSmall; Layout.preferredWidth: 110 }
            ComboBox {
                id: daysBox
                objectName: "daysBox"
                Layout.fillWidth: true
                model: card.controller.dayChoices
                currentIndex: card.controller.dayIndex
                displayText: currentIndex < 0 ? card.controller.dayHint : currentText
                enabled: !card.controller.busy && card.controller.autoEnabled
                onActivated: function(index) { card.controller.chooseDays(index) }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppText { text: "الاحتفاظ بآخر"; textStyle: Theme.titleSmall; Layout.preferredWidth: 110 }
            ComboBox {
                objectName: "keepBox"
                Layout.fillWidth: true
                model: card.controller.keepChoices
                currentIndex: card.controller.keepIndex
                displayText: currentIndex < 0 ? card.controller.keepHint : currentText
                enabled: !card.controller.busy
                onActivated: function(index) { card.controller.chooseKeep(index) }
            }
        }
        CheckBox {
            objectName: "autoConfig"
            text: "إعدادات الراوتر"
            checked: card.controller.autoConfig
            enabled: !card.controller.busy && card.controller.autoEnabled
            onToggled: {
                const wanted = checked
                checked = Qt.binding(function() { return card.controller.autoConfig })
                card.controller.setAutoConfig(wanted)
            }
        }
        CheckBox {
            objectName: "autoUsers"
            text: "مستخدمو الهوتسبوت"
            checked: card.controller.autoUsers
            enabled: !card.controller.busy && card.controller.autoEnabled
            onToggled: {
                const wanted = checked
                checked = Qt.binding(function() { return card.controller.autoUsers })
                card.controller.setAutoUsers(wanted)
            }
        }
        AppText {
            Layout.fillWidth: true
            text: "الاحتفاظ يطبَّق لكل راوتر ولكل نوع على حدة."
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
}
