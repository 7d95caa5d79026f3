import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.PrintStudio
import Tavix.PrintStudio.Widgets

// Step 3 "التوزيع والطباعة": the suggested grids, the grid by hand with the ready grids, the
// warning for cards too small to read, one page of the sheet with its stepping, and the
// advanced print options.
StudioStep {
    id: step
    objectName: "layoutStep"
    property Item studio
    readonly property var ctl: studio ? studio.ctl : null
    number: 3
    title: "التوزيع والطباعة"
    iconName: "grid_view"

    LayoutStepView { id: lv }

    LabeledGroup {
        title: "اقتراحات جاهزة"
        iconName: "auto_awesome"
        Column {
            spacing: 8
            AppText {
                width: parent.width
                text: "الهوامش والفجوات تُضبط تلقائياً حسب كثافة الكروت."
                textStyle: Theme.textStyle(12, 1.4, 0)
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
            Flow {
                objectName: "suggestions"
                width: parent.width
                spacing: 8
                Repeater {
                    model: lv.suggestions
                    AppChip {
                        label: modelData.label
                        iconName: modelData.icon
                        selected: modelData.selected
                        tapAction: function() { lv.applyGrid(modelData.columns, modelData.rows) }
                    }
                }
            }
        }
    }

    LabeledGroup {
        title: "اختيار يدوي"
        iconName: "tune"
        Column {
            spacing: 10
            RowLayout {
                width: parent.width
                spacing: 8
                IntStepper {
                    objectName: "columnsStepper"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "الأعمدة"
                    value: lv.columns
                    min: 1
                    max: 8
                    onChanged: function(v) { lv.setColumns(v) }
                }
                IntStepper {
                    objectName: "rowsStepper"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "الصفوف"
                    value: lv.rows
                    min: 1
                    max: 24
                    onChanged: function(v) { lv.setRows(v) }
                }
            }
            Item {
                width: parent.width
                visible: lv.gridPill !== ""
                implicitHeight: visible ? gridPill.implicitHeight : 0
                StatusPill {
                    id: gridPill
                    objectName: "gridPill"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: lv.gridPill
                    statusColor: StudioWidgets.studioColor
                    iconName: "grid_on"
                }
            }
            Flow {
                objectName: "readyGrids"
                width: parent.width
                spacing: 6
                Repeater {
                    model: lv.readyGrids
                    AppChip {
                        label: modelData.label
                        tapAction: function() { lv.applyGrid(modelData.columns, modelData.rows) }
                    }
                }
            }
        }
    }

    Item {
        objectName: "tooSmallPill"
        visible: lv.tooSmall
        implicitHeight: visible ? tooSmall.implicitHeight : 0
        StatusPill {
            id: tooSmall
            width: Math.min(implicitWidth, parent.width)
            text: lv.tooSmallText
            statusColor: Theme.error
            iconName: "warning"
        }
    }

    LabeledGroup {
        title: lv.pageGroupTitle
        iconName: "description"
        Column {
            spacing: 10
            ErrorCard {
                objectName: "layoutError"
                visible: lv.geometryError !== ""
                width: parent.width
                dense: true
                title: lv.geometryError
            }
            Item {
                visible: lv.geometryError === ""
                width: parent.width
                implicitHeight: visible ? page.implicitHeight + 16 : 0
                PagePreview {
                    id: page
                    objectName: "stepPagePreview"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 4
                    width: 240
                    settings: ctl.settingsJson
                    cards: lv.pageCards
                    pageIndex: lv.page
                    pageCount: lv.pageCount
                    title: lv.pageTitle
                    backgroundImage: ctl.backgroundImage
                    logoImage: ctl.logoImage
                    timeMode: ctl.previewTimeMode
                    windowLabel: ctl.previewWindowLabel
                    // A soft fade whenever the page, the grid or the template changes; the safe
                    // area's slider moves the cards without fading them at every step.
                    readonly property string shownKey: [lv.page, lv.columns, lv.rows, lv.cropMarks,
                                                        lv.showPageNumbers, ctl.templateId].join("/")
                    onShownKeyChanged: fade.restart()
                    SequentialAnimation {
                        id: fade
                        NumberAnimation { target: page; property: "opacity"; to: 0.35; duration: 0 }
                        NumberAnimation { target: page; property: "opacity"; to: 1; duration: 250 }
                    }
                    TapHandler { onTapped: step.studio.openPagePreview() }
                }
            }
            Row {
                objectName: "pageStepping"
                visible: lv.pageCount > 1
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                Button {
                    kind: "tonal"
                    iconName: "chevron_right"
                    enabled: lv.canGoBack
                    ToolTip.text: "الصفحة السابقة"
                    ToolTip.visible: hovered
                    onClicked: lv.goBack()
                }
                AppText {
                    objectName: "pageText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: lv.pageText
                    textStyle: Theme.textStyle(14, 1.25, 700)
                }
                Button {
                    kind: "tonal"
                    iconName: "chevron_left"
                    enabled: lv.canGoOn
                    ToolTip.text: "الصفحة التالية"
                    ToolTip.visible: hovered
                    onClicked: lv.goOn()
                }
            }
            Button {
                objectName: "fullScreenButton"
                anchors.horizontalCenter: parent.horizontalCenter
                flat: true
                iconName: "fullscreen"
                text: "معاينة الصفحة بملء الشاشة"
                onClicked: step.studio.openPagePreview()
            }
        }
    }

    AdvancedPanel {
        title: "إعدادات متقدمة (للمختصين)"
        RowLayout {
            spacing: 8
            AppText {
                Layout.fillWidth: true
                text: "علامات القص (Crop Marks)"
                textStyle: Theme.textStyle(13, 1.35, 600)
                wrapMode: Text.WordWrap
            }
            Switch {
                objectName: "cropMarksSwitch"
                checked: lv.cropMarks
                onToggled: lv.setCropMarks(checked)
            }
        }
        RowLayout {
            spacing: 8
            AppText {
                Layout.fillWidth: true
                text: "ترقيم الصفحات ومعرّف الدفعة في التذييل"
                textStyle: Theme.textStyle(13, 1.35, 600)
                wrapMode: Text.WordWrap
            }
            Switch {
                objectName: "pageNumbersSwitch"
                checked: lv.showPageNumbers
                onToggled: lv.setShowPageNumbers(checked)
            }
        }
        LabeledSlider {
            objectName: "safeAreaSlider"
            label: "المساحة الآمنة داخل الكارت"
            value: lv.safeArea
            min: 0
            max: 6
            divisions: 12
            format: function(v) { return lv.safeAreaText(v) }
            onChanged: function(v) { lv.setSafeArea(v) }
        }
    }
}
