import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Vault

// The batch's RouterOS command script: split and profile-line options, a summary, an optional
// preview, and copy, share and save. Opens at 75 % of the window and is dragged up to 95 %; its
// list first grows the sheet, then scrolls. Made for one use by showExportCommandsSheet.
Drawer {
    id: sheet
    objectName: "exportCommandsSheet"
    readonly property alias controller: commands
    readonly property real windowHeight: parent ? parent.height : 800
    property real fraction: 0.75

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: windowHeight * fraction
    onClosed: commands.close()

    ExportCommandsController { id: commands; objectName: "controller" }

    function grow(pixels) {
        const room = (0.95 - fraction) * windowHeight
        const step = Math.max(-((fraction - 0.75) * windowHeight), Math.min(pixels, room))
        fraction += step / windowHeight
        return step
    }

    contentItem: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        // Over the sheet's drag handle, in the padding above the content.
        Item {
            id: handle
            objectName: "dragHandle"
            y: -sheet.topPadding
            width: parent.width
            height: sheet.topPadding
            DragHandler {
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                property real last: 0
                onActiveChanged: last = 0
                onTranslationChanged: {
                    sheet.grow(last - translation.y)
                    last = translation.y
                }
            }
        }

        Flickable {
            id: list
            objectName: "sheetList"
            anchors.top: parent.top
            anchors.bottom: bar.top
            width: parent.width
            contentHeight: body.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            onContentYChanged: {
                if (contentY > 0 && sheet.fraction < 0.95) {
                    const used = sheet.grow(contentY)
                    contentY -= used
                }
            }

            ColumnLayout {
                id: body
                x: 20
                width: list.width - 40
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    IconBox { iconName: "terminal" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        AppText {
                            Layout.fillWidth: true
                            text: "تصدير أوامر المايكروتيك"
                            textStyle: Theme.titleLarge
                        }
                        AppText {
                            objectName: "headline"
                            Layout.fillWidth: true
                            text: commands.headline
                            textStyle: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
                AppText {
                    Layout.fillWidth: true
                    text: "ولّد الكروت بلا راوتر، ثم الصق هذه الأوامر في Winbox ← New Terminal، أو ارفع الملف إلى الراوتر ونفّذ /import file=اسم_الملف.rsc"
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                }
                StatusPill {
                    Layout.fillWidth: true
                    iconName: "info_outline"
                    statusColor: Theme.warning()
                    text: "الدفعة تبقى «غير مزامنة» حتى تتأكد بـ «مزامنة مع الراوتر»"
                }

                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        AppText { text: "تقسيم إلى دفعات"; textStyle: Theme.titleSmall }
                        AppText {
                            Layout.fillWidth: true
                            text: commands.splitSubtitle
                            textStyle: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                    }
                    Switch {
                        objectName: "splitSwitch"
                        enabled: !commands.busy
                        checked: commands.split
                        onToggled: {
                            commands.setSplit(checked)
                            checked = Qt.binding(function() { return commands.split })
                        }
                    }
                }
                ColumnLayout {
                    visible: commands.split
                    Layout.fillWidth: true
                    spacing: 6
                    AppText { text: "عدد الأسطر في الجزء"; textStyle: Theme.bodyMedium }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: commands.chunkChoices
                            AppChip {
                                objectName: "chunk" + modelData
                                required property int modelData
                                label: String(modelData)
                                selected: commands.chunkSize === modelData
                                enabled: !commands.busy
                                tapAction: function() { if (enabled) commands.setChunkSize(modelData) }
                            }
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        AppText { text: "إنشاء البروفايل إن لم يكن موجوداً"; textStyle: Theme.titleSmall }
                        AppText {
                            Layout.fillWidth: true
                            text: commands.profileSubtitle
                            textStyle: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                    }
                    Switch {
                        objectName: "profileSwitch"
                        enabled: !commands.busy
                        checked: commands.includeProfileLine
                        onToggled: {
                            commands.setIncludeProfileLine(checked)
                            checked = Qt.binding(function() { return commands.includeProfileLine })
                        }
                    }
                }

                ErrorCard {
                    objectName: "errorCard"
                    visible: commands.error !== ""
                    Layout.fillWidth: true
                    dense: true
                    title: "تعذّر تجهيز الأوامر"
                    message: commands.error
                    onRetry: function() { commands.rebuild() }
                }
                SkeletonList {
                    objectName: "loading"
                    visible: commands.error === "" && !commands.hasScript
                    interactive: false
                    Layout.fillWidth: true
                    Layout.preferredHeight: 2 * rowHeight + 24
                    rowCount: 2
                    inset: ({ left: 0, top: 8, right: 0, bottom: 8 })
                }
                ColumnLayout {
                    objectName: "summary"
                    visible: commands.error === "" && commands.hasScript
                    Layout.fillWidth: true
                    spacing: 10
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: commands.pills
                            StatusPill {
                                required property string modelData
                                required property int index
                                text: modelData
                                statusColor: index === 0 ? Theme.success() : Theme.info()
                            }
                        }
                    }
                    AppText {
                        objectName: "readyText"
                        Layout.fillWidth: true
                        text: commands.readyText
                        textStyle: Theme.bodyMedium
                    }
                    Button {
                        objectName: "previewToggle"
                        flat: true
                        iconName: commands.showText ? "visibility_off" : "visibility"
                        text: commands.showText ? "إخفاء النص" : "عرض النص"
                        onClicked: commands.togglePreview()
                    }
                    Rectangle {
                        objectName: "preview"
                        visible: commands.showText
                        Layout.fillWidth: true
                        implicitHeight: previewFlick.implicitHeight + 20
                        radius: 12
                        color: Theme.surfaceContainerHighest
                        Flickable {
                            id: previewFlick
                            LayoutMirroring.enabled: false
                            x: 10
                            y: 10
                            width: parent.width - 20
                            implicitHeight: previewText.implicitHeight
                            height: implicitHeight
                            contentWidth: previewText.implicitWidth
                            flickableDirection: Flickable.HorizontalFlick
                            clip: true
                            Text {
                                id: previewText
                                text: commands.previewText
                                font.family: "monospace"
                                font.pointSize: 11
                                color: Theme.onSurface
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignLeft
                                LayoutMirroring.enabled: false
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: bar
            anchors.bottom: parent.bottom
            width: parent.width
            height: 72
            color: Theme.surface
            Divider { width: parent.width }
            RowLayout {
                anchors.fill: parent
                anchors.margins: 14
                spacing: 10
                Button {
                    objectName: "copyButton"
                    kind: "outlined"
                    iconName: "content_copy"
                    text: "نسخ"
                    enabled: commands.canAct
                    onClicked: commands.copy()
                }
                Button {
                    objectName: "shareButton"
                    kind: "outlined"
                    iconName: "share"
                    text: "مشاركة"
                    enabled: commands.canAct
                    onClicked: commands.share()
                }
                Button {
                    objectName: "saveButton"
                    Layout.fillWidth: true
                    iconName: "save_alt"
                    text: commands.saveLabel
                    enabled: commands.canAct
                    onClicked: commands.save()
                }
            }
        }

        // The sheet covers the window's snack bar: its messages show over the sheet too.
        SnackHost { }
    }
}
