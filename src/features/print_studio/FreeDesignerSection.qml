import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.PrintStudio
import Tavix.PrintStudio.Widgets

// "المصمم الحر": the card with its elements moved and resized one by one on top of the
// template, the printed fields of the selected element, and the saved designs.
StudioSection {
    id: section
    objectName: "freeDesignerSection"
    property Item studio
    property color studioColor: StudioWidgets.studioColor
    readonly property var ctl: studio ? studio.ctl : null
    readonly property bool shown: studio ? studio.shown : true
    accent: studioColor
    title: "المصمم الحر (مواضع وأحجام العناصر)"
    iconName: "open_with"
    status: fd.status !== "" ? statusPill : null
    Component {
        id: statusPill
        StatusPill { text: fd.status; statusColor: section.studioColor; iconName: "tune" }
    }

    FreeDesignerView {
        id: fd
        onSnack: function(text) {
            if (!section.shown) return
            AppSnack.hide()
            AppSnack.show(text)
        }
    }

    function savePreset() {
        const dialog = saveDialog.createObject(section.studio || section)
        dialog.answered.connect(function(name) {
            if (section.shown && name !== "") fd.savePreset(name)
        })
        dialog.open()
    }
    function deletePreset(name) {
        const dialog = deleteDialog.createObject(section.studio || section, { title: fd.deleteTitle(name) })
        dialog.answered.connect(function(answer) {
            if (section.shown && answer === "yes") fd.deletePreset(name)
        })
        dialog.open()
    }
    Component { id: saveDialog; PresetNameDialog { } }
    Component {
        id: deleteDialog
        StudioChoiceDialog {
            iconName: "delete"
            choices: [ { label: "إلغاء", answer: "no", flat: true }, { label: "حذف", answer: "yes" } ]
        }
    }

    // ---- the preview ----
    Item {
        implicitHeight: fd.geometryError !== "" ? layoutError.implicitHeight : box.height
        ErrorCard {
            id: layoutError
            objectName: "designerLayoutError"
            visible: fd.geometryError !== ""
            width: parent.width
            dense: true
            title: fd.geometryError
        }
        Rectangle {
            id: box
            visible: fd.geometryError === ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            height: card.height + 20
            radius: 16
            color: Theme.alpha(Theme.surfaceContainerHighest, 0.45)
            CardLivePreview {
                id: card
                objectName: "designerPreview"
                x: 10
                y: 10
                width: 280
                height: 280 / fd.previewAspect
                settings: ctl.settingsJson
                cardData: ctl.previewCard
                backgroundImage: ctl.backgroundImage
                logoImage: ctl.logoImage
                timeMode: ctl.previewTimeMode
                windowLabel: ctl.previewWindowLabel
            }
        }
    }
    AppText {
        objectName: "sizeLine"
        visible: fd.sizeLine !== ""
        horizontalAlignment: Text.AlignHCenter
        text: fd.sizeLine
        textStyle: Theme.textStyle(12, 1.35, 600)
        color: Theme.onSurfaceVariant
    }
    AppText {
        horizontalAlignment: Text.AlignHCenter
        text: "صورة الخلفية والشعار والألوان من قسم \"3. التصميم\" — تظهر هنا في المعاينة مباشرة."
        textStyle: Theme.textStyle(11, 1.4, 0)
        color: Theme.onSurfaceVariant
        wrapMode: Text.WordWrap
    }
    Item {
        objectName: "outOfBoundsPill"
        visible: fd.outOfBoundsText !== ""
        implicitHeight: visible ? bounds.implicitHeight : 0
        StatusPill {
            id: bounds
            width: Math.min(implicitWidth, parent.width)
            text: fd.outOfBoundsText
            statusColor: Theme.error
            iconName: "warning"
        }
    }

    // ---- the element and its controls ----
    AppText {
        text: "العنصر"
        textStyle: Theme.textStyle(12.5, 1.35, 700)
    }
    Flow {
        objectName: "elementChips"
        spacing: 6
        Repeater {
            model: fd.elementChips
            AppChip {
                label: modelData.label
                iconName: modelData.tweaked ? "edit" : ""
                selected: index === fd.selectedElement
                tapAction: function() { fd.selectElement(index) }
            }
        }
    }
    Column {
        visible: fd.fieldSwitches.length > 0
        spacing: 0
        Repeater {
            model: fd.fieldSwitches
            RowLayout {
                width: parent.width
                spacing: 8
                AppText {
                    Layout.fillWidth: true
                    text: modelData.title
                    textStyle: Theme.textStyle(13, 1.35, 600)
                    wrapMode: Text.WordWrap
                }
                Switch {
                    checked: modelData.on
                    onToggled: fd.setField(modelData.field, checked)
                }
            }
        }
    }
    LabeledSlider {
        objectName: "dxSlider"
        label: "يمين/يسار"
        value: fd.dx
        min: -25
        max: 25
        divisions: 100
        format: function(v) { return fd.mmText(v) }
        onChanged: function(v) { fd.setDx(v) }
    }
    LabeledSlider {
        objectName: "dySlider"
        label: "أعلى/أسفل"
        value: fd.dy
        min: -25
        max: 25
        divisions: 100
        format: function(v) { return fd.mmText(v) }
        onChanged: function(v) { fd.setDy(v) }
    }
    LabeledSlider {
        objectName: "fontScaleSlider"
        label: "حجم الخط"
        value: fd.fontScale
        min: 0.5
        max: 2.5
        divisions: 40
        format: function(v) { return fd.scaleText(v) }
        onChanged: function(v) { fd.setFontScale(v) }
    }
    RowLayout {
        spacing: 8
        Button {
            objectName: "restoreElementButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            kind: "outlined"
            accent: section.studioColor
            iconName: "undo"
            text: fd.restoreElementLabel
            enabled: fd.canRestoreElement
            onClicked: fd.restoreElement()
        }
        Button {
            objectName: "restoreAllButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            kind: "outlined"
            accent: section.studioColor
            iconName: "restart_alt"
            text: "استعادة القالب"
            enabled: fd.canRestoreAll
            onClicked: fd.restoreAll()
        }
    }
    Divider { }

    // ---- saved designs ----
    RowLayout {
        spacing: 8
        AppText {
            Layout.fillWidth: true
            text: "قوالبي المحفوظة"
            textStyle: Theme.textStyle(13.5, 1.35, 700)
        }
        Button {
            objectName: "savePresetButton"
            flat: true
            accent: section.studioColor
            iconName: "bookmark_add"
            text: "حفظ كقالب"
            onClicked: section.savePreset()
        }
    }
    Item {
        objectName: "presets"
        implicitHeight: !fd.presetsLoaded ? 32 : fd.presetNames.length === 0 ? empty.implicitHeight : chips.implicitHeight
        SkeletonBox {
            visible: !fd.presetsLoaded
            width: parent.width
            height: 32
            radius: 8
        }
        AppText {
            id: empty
            visible: fd.presetsLoaded && fd.presetNames.length === 0
            width: parent.width
            text: "لا توجد قوالب محفوظة بعد — اضبط الشكل ثم \"حفظ كقالب\"."
            textStyle: Theme.textStyle(12, 1.4, 0)
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        Flow {
            id: chips
            visible: fd.presetsLoaded && fd.presetNames.length > 0
            width: parent.width
            spacing: 6
            Repeater {
                model: fd.presetNames
                PresetChip {
                    name: modelData
                    accent: section.studioColor
                    onApply: fd.applyPreset(index)
                    onRemove: section.deletePreset(modelData)
                }
            }
        }
    }
}
