import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.PrintStudio.Widgets

// Step 4 "التوليد": the summary, whether the users go to the router, who ends the cards, the
// generate button behind its confirmation, then the print actions, and the commands export.
StudioStep {
    id: step
    objectName: "generateStep"
    property Item studio
    readonly property var ctl: studio ? studio.ctl : null
    readonly property string blocking: ctl.blockingError(studio ? studio.timeError : "")
    number: 4
    title: "التوليد"
    iconName: "bolt"
    startOpen: true

    Rectangle {
        objectName: "summaryBox"
        implicitHeight: rows.implicitHeight + 24
        radius: 14
        color: Theme.alpha(StudioWidgets.studioColor, 0.06)
        border.width: 1
        border.color: Theme.alpha(StudioWidgets.studioColor, 0.18)
        Column {
            id: rows
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 8
            Repeater {
                model: ctl.summaryRows
                RowLayout {
                    required property var modelData
                    width: rows.width
                    spacing: 12
                    AppText {
                        Layout.fillWidth: true
                        text: modelData.label
                        textStyle: Theme.textStyle(12, 1.35, 0)
                        color: Theme.onSurfaceVariant
                        maximumLineCount: 2
                        wrapMode: Text.WordWrap
                    }
                    AppText {
                        Layout.maximumWidth: rows.width * 0.6
                        text: modelData.value
                        textStyle: Theme.textStyle(13, 1.35, 700)
                        horizontalAlignment: Text.AlignLeft
                        maximumLineCount: 2
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }

    RowLayout {
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText {
                Layout.fillWidth: true
                text: ctl.pushTitle
                textStyle: Theme.textStyle(13.5, 1.3, 700)
                color: ctl.pushToRouter && ctl.demo ? "#E65100" : Theme.onSurface
                wrapMode: Text.WordWrap
            }
            AppText {
                Layout.fillWidth: true
                text: ctl.pushSubtitle
                textStyle: Theme.textStyle(11.5, 1.4, 0)
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        Switch {
            objectName: "pushSwitch"
            checked: ctl.pushToRouter
            onToggled: ctl.setPushToRouter(checked)
        }
    }

    // Who ends the cards: it informs only, the flow checks again when generating.
    Item {
        objectName: "enforcementHint"
        visible: ctl.enforcementState !== "none"
        implicitHeight: visible ? enforcement.implicitHeight : 0
        StatusPill {
            id: enforcement
            width: Math.min(implicitWidth, parent.width)
            text: ctl.enforcementState === "checking" ? "جارٍ التحقق من طريقة انتهاء الكارت…" : ctl.enforcementText
            statusColor: ctl.enforcementState === "checking" ? Theme.onSurfaceVariant
                       : ctl.enforcementState === "ok" ? Theme.success()
                       : ctl.enforcementState === "blocked" ? Theme.error : "#F9A825"
            iconName: ctl.enforcementState === "ok" ? "verified" : ctl.enforcementState === "checking" ? "hourglass_top" : "warning"
        }
    }
    Item {
        objectName: "crowdingHint"
        visible: ctl.crowdingText !== ""
        implicitHeight: visible ? crowding.implicitHeight : 0
        StatusPill {
            id: crowding
            width: Math.min(implicitWidth, parent.width)
            text: ctl.crowdingText
            statusColor: "#B4802F"
            iconName: "format_size"
        }
    }
    Item {
        objectName: "blockingPill"
        visible: step.blocking !== ""
        implicitHeight: visible ? blockingPill.implicitHeight : 0
        StatusPill {
            id: blockingPill
            width: Math.min(implicitWidth, parent.width)
            text: step.blocking
            statusColor: Theme.error
            iconName: "error_outline"
        }
    }

    StudioGradientButton {
        objectName: "generateButton"
        visible: !ctl.hasResult || ctl.busy
        text: ctl.locked ? "قفل الطوارئ مفعّل" : "توليد " + ctl.countText + " كارت"
        iconName: ctl.locked ? "lock" : "bolt"
        tapAction: !ctl.locked && !ctl.busy && !step.studio.confirming && step.blocking === ""
                   ? function() { step.studio.confirmGenerate() } : null
    }
    Column {
        visible: ctl.hasResult && !ctl.busy
        spacing: 10
        PrintActions { width: parent.width; ctl: step.ctl }
        Button {
            objectName: "newBatchOutlined"
            width: parent.width
            kind: "outlined"
            iconName: "add"
            text: "دفعة جديدة"
            onClicked: ctl.clearResult()
        }
    }

    AdvancedPanel {
        objectName: "expertTools"
        title: "أدوات المختصين"
        Column {
            width: parent.width
            spacing: 10
            AppText {
                width: parent.width
                text: ctl.hasResult
                      ? "تصدير أوامر «/ip hotspot user add» للدفعة " + ctl.batchId + " كملف .rsc يُلصق في Winbox."
                      : "يتاح تصدير ملف أوامر المايكروتيك (.rsc) بعد توليد الدفعة، لِلصقه في Winbox."
                textStyle: Theme.textStyle(11.5, 1.45, 0)
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
            Button {
                objectName: "commandsButton"
                width: parent.width
                kind: "outlined"
                iconName: "terminal"
                text: "تصدير أوامر المايكروتيك (.rsc)"
                enabled: ctl.hasResult
                onClicked: step.studio.exportCommands()
            }
        }
    }
}
