import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.PrintStudio
import Tavix.PrintStudio.Widgets

// Step 2 "الشكل": everything about how a printed card looks. The text fields start from the
// design when the step is built and then keep their own text.
StudioStep {
    id: step
    objectName: "designStep"
    property Item studio
    readonly property alias model: design
    number: 2
    title: "الشكل"
    iconName: "palette"
    accent: StudioWidgets.studioColor
    status: templatePill
    Component {
        id: templatePill
        StatusPill { text: design.templateName; statusColor: StudioWidgets.studioColor }
    }

    DesignStepModel {
        id: design
        shown: step.studio ? step.studio.shown : true
    }

    // A row with a title, an optional subtitle and a switch at its end.
    component SwitchRow: RowLayout {
        id: row
        property string title
        property string subtitle: ""
        property bool checked: false
        signal toggled(bool on)
        spacing: 10
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText {
                Layout.fillWidth: true
                text: row.title
                textStyle: Theme.textStyle(13.5, 1.35, 700)
                wrapMode: Text.WordWrap
            }
            AppText {
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                textStyle: Theme.textStyle(11.5, 1.4, 0)
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        Switch {
            objectName: row.objectName + "Switch"
            checked: row.checked
            onToggled: row.toggled(checked)
        }
    }
    // A muted explanatory line.
    component Note: AppText {
        textStyle: Theme.textStyle(12, 1.45, 0)
        color: Theme.onSurfaceVariant
        wrapMode: Text.WordWrap
    }
    // A choice chip with a tooltip.
    component TipChip: AppChip {
        property string tip: ""
        HoverHandler { id: hover }
        ToolTip.visible: tip !== "" && hover.hovered
        ToolTip.text: tip
        ToolTip.delay: 400
    }
    // A theme's chip: a dot of the theme's accent colour before its name.
    component ThemeChip: PressableScale {
        id: chip
        property string label
        property bool selected: false
        property color dot
        implicitWidth: chipRow.implicitWidth + 20
        implicitHeight: 34
        Accessible.name: label
        Accessible.checked: selected
        Rectangle {
            width: chip.width
            height: chip.height
            radius: 12
            color: chip.selected ? Theme.primary : Theme.chipFill
            border.width: 1
            border.color: Theme.alpha(Theme.outline, 0.35)
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6
                Rectangle {
                    width: 14
                    height: 14
                    radius: 7
                    color: chip.dot
                    border.width: 1
                    border.color: Theme.alpha(Theme.outline, 0.5)
                    anchors.verticalCenter: parent.verticalCenter
                }
                Icon {
                    visible: chip.selected
                    name: "check"
                    size: 15
                    color: Theme.onPrimary
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    text: chip.label
                    textStyle: Theme.chipLabelStyle(chip.selected ? Theme.onPrimary : Theme.onSurface, chip.selected)
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
    // A picture tile: the add icon and label while empty, else the picture and a close button.
    component ImageTile: Rectangle {
        id: tile
        property string label
        property var bytes: undefined
        readonly property bool filled: bytes !== undefined && bytes !== null
        signal pick()
        signal remove()
        implicitHeight: 88
        radius: 12
        color: Theme.alpha(Theme.onSurface, 0.03)
        border.width: 1
        border.color: Theme.alpha(Theme.outline, 0.6)
        clip: true
        Accessible.role: Accessible.Button
        Accessible.name: label
        TapHandler { onTapped: tile.pick() }
        CardPictureItem {
            anchors.fill: parent
            anchors.margins: 1
            visible: tile.filled
            bytes: tile.bytes
            cover: true
            radius: 11
            pictureOpacity: 1
        }
        Column {
            visible: !tile.filled
            anchors.centerIn: parent
            width: parent.width - 16
            spacing: 4
            Icon { name: "add_photo_alternate"; size: 26; color: Theme.onSurfaceVariant; anchors.horizontalCenter: parent.horizontalCenter }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: tile.label
                textStyle: Theme.textStyle(11.5, 1.3, 600)
                maximumLineCount: 2
                wrapMode: Text.WordWrap
            }
        }
        RoundButton {
            objectName: "removePicture"
            visible: tile.filled
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 4
            width: 30
            height: 30
            iconName: "close"
            ToolTip.visible: hovered
            ToolTip.text: "إزالة الصورة"
            Accessible.name: "إزالة الصورة"
            onClicked: tile.remove()
        }
    }

    // ---- 1. themes and the QR switch, each behind its cloud switch ----
    Column {
        objectName: "featureExtras"
        visible: design.themesShown || design.qrSwitchShown
        spacing: 12
        LabeledGroup {
            objectName: "themesGroup"
            visible: design.themesShown
            width: parent.width
            title: "ثيمات جاهزة"
            iconName: "auto_awesome"
            Column {
                spacing: 8
                Note { width: parent.width; text: "تصاميم جاهزة بنقرة — تضبط القالب والألوان، ويمكنك تعديلها بعد التطبيق." }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: design.themes
                        ThemeChip {
                            objectName: "theme_" + modelData.id
                            label: modelData.name
                            dot: StudioWidgets.argbColor(modelData.accent)
                            selected: design.themeId === modelData.id
                            tapAction: function() { design.applyTheme(modelData.id) }
                        }
                    }
                }
            }
        }
        SwitchRow {
            objectName: "qrCard"
            visible: design.qrSwitchShown
            width: parent.width
            title: "رمز QR على الكارت"
            subtitle: "رمز صغير يحمل بيانات الدخول (الشبكة/المستخدم/الرمز) يمسحه الزبون بهاتفه"
            checked: design.qrCard
            onToggled: function(on) { design.setQrCard(on) }
        }
    }

    // ---- 2. template chips by family ----
    LabeledGroup {
        objectName: "templateGroup"
        title: design.templateGroupTitle
        iconName: "style"
        Column {
            spacing: 8
            Note { width: parent.width; text: "اسحب الكارت في الأعلى، أو اختر من القائمة حسب العائلة." }
            Repeater {
                model: design.families
                Column {
                    width: parent.width
                    spacing: 6
                    AppText {
                        width: parent.width
                        text: modelData.title
                        textStyle: Theme.textStyle(12.5, 1.35, 700)
                        color: StudioWidgets.studioColor
                    }
                    Flow {
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: modelData.templates
                            TipChip {
                                objectName: "template_" + modelData.id
                                label: modelData.name
                                tip: modelData.description
                                selected: design.templateId === modelData.id
                                tapAction: function() { design.selectTemplate(modelData.id) }
                            }
                        }
                    }
                }
            }
            Note { objectName: "templateDescription"; width: parent.width; text: design.templateDescription }
        }
    }

    // ---- 3. colours ----
    LabeledGroup {
        objectName: "colorsGroup"
        title: "ألوان الكارت"
        iconName: "palette"
        Column {
            spacing: 8
            Repeater {
                model: design.colorRows
                ColorPickerRow {
                    objectName: "color_" + modelData.key
                    width: parent.width
                    label: modelData.label
                    value: design.styleValues[modelData.key]
                    onChanged: function(argb) { design.setColor(modelData.key, argb) }
                }
            }
        }
    }

    // ---- 4. border, 5. style sliders ----
    SwitchRow {
        objectName: "showBorder"
        title: "إظهار إطار الكارت"
        checked: design.showBorder
        onToggled: function(on) { design.setShowBorder(on) }
    }
    Column {
        objectName: "styleSliders"
        spacing: 10
        Repeater {
            model: design.sliders
            LabeledSlider {
                objectName: "slider_" + modelData.key
                width: parent.width
                label: modelData.label
                min: modelData.min
                max: modelData.max
                divisions: modelData.divisions
                value: design.styleValues[modelData.key]
                format: function(v) { return design.styleValueText(modelData.key, v) }
                onChanged: function(v) { design.setStyleValue(modelData.key, v) }
            }
        }
    }

    // ---- 6. pictures ----
    LabeledGroup {
        objectName: "picturesGroup"
        title: "صورة الخلفية والشعار"
        iconName: "image"
        Column {
            spacing: 10
            Row {
                width: parent.width
                spacing: 10
                ImageTile {
                    objectName: "backgroundTile"
                    width: (parent.width - 10) / 2
                    height: 88
                    label: "صورة الخلفية"
                    bytes: design.backgroundImage
                    onPick: step.pickImage(true)
                    onRemove: design.removePicture(true)
                }
                ImageTile {
                    objectName: "logoTile"
                    width: (parent.width - 10) / 2
                    height: 88
                    label: "الشعار"
                    bytes: design.logoImage
                    onPick: step.pickImage(false)
                    onRemove: design.removePicture(false)
                }
            }
            LabeledSlider {
                objectName: "slider_backgroundOpacity"
                width: parent.width
                label: "شفافية صورة الخلفية"
                min: 0
                max: 1
                divisions: 20
                value: design.styleValues.backgroundOpacity
                format: function(v) { return design.styleValueText("backgroundOpacity", v) }
                onChanged: function(v) { design.setStyleValue("backgroundOpacity", v) }
            }
        }
    }

    // ---- 7. printed fields ----
    LabeledGroup {
        objectName: "fieldsGroup"
        title: "ما يُطبع على الكارت"
        iconName: "visibility"
        Column {
            spacing: 8
            Note {
                width: parent.width
                text: "اختر ما يظهر وما لا يظهر. الترتيب: الشبكة ← المستخدم ← كلمة المرور ← الزمن والسعة ← الباقي."
            }
            Flow {
                width: parent.width
                spacing: 8
                TipChip {
                    objectName: "field_username"
                    label: "اسم المستخدم"
                    iconName: "lock"
                    labelColor: Theme.onSurfaceVariant
                    tip: "لا يمكن إخفاء اسم المستخدم"
                }
                Repeater {
                    model: design.fieldChips
                    TipChip {
                        readonly property var fieldState: design.fieldStates[modelData.name] || ({})
                        objectName: "field_" + modelData.name
                        label: modelData.label
                        selected: !!fieldState.selected
                        enabled: !!fieldState.enabled
                        tip: fieldState.hint || ""
                        tapAction: function() {
                            if (enabled) design.setFieldPrinted(modelData.name, !selected)
                        }
                    }
                }
            }
            Row {
                width: parent.width
                spacing: 4
                Button { objectName: "fieldsAll"; flat: true; text: "إظهار الكل"; onClicked: design.showAllFields() }
                Button { objectName: "fieldsNone"; flat: true; text: "إخفاء الكل"; onClicked: design.hideAllFields() }
                Button { objectName: "fieldsDefault"; flat: true; text: "الافتراضي"; onClicked: design.defaultFields() }
            }
            Repeater {
                model: design.hintLines
                AppText {
                    width: parent.width
                    text: modelData
                    textStyle: Theme.textStyle(11.5, 1.4, 0)
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
            }
        }
    }

    // ---- 8. time-mode suffix ----
    SwitchRow {
        objectName: "showTimeMode"
        title: "إظهار طريقة احتساب الزمن على الكارت"
        subtitle: "لاحقة قصيرة بجانب الزمن: (استخدام) أو (من أول دخول)"
        checked: design.showTimeMode
        onToggled: function(on) { design.setShowTimeMode(on) }
    }

    // ---- 9. custom fields ----
    LabeledGroup {
        objectName: "customFieldsGroup"
        title: "حقول مخصصة"
        iconName: "add_box"
        Column {
            spacing: 6
            Note {
                visible: design.customFields.length === 0
                width: parent.width
                text: "لا توجد حقول مخصصة — أضف مثلاً «الفرع: الخرطوم»."
            }
            Repeater {
                model: design.customFields
                RowLayout {
                    objectName: "customField_" + modelData.key
                    width: parent.width
                    spacing: 6
                    CheckBox {
                        checked: modelData.visible
                        onToggled: design.setCustomFieldVisible(modelData.key, checked)
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: modelData.text
                        textStyle: Theme.textStyle(13, 1.4, 600)
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    ToolButton {
                        iconName: "delete"
                        ToolTip.visible: hovered
                        ToolTip.text: "حذف الحقل"
                        Accessible.name: "حذف الحقل"
                        onClicked: design.removeCustomField(modelData.key)
                    }
                }
            }
            Button {
                objectName: "addCustomField"
                kind: "outlined"
                iconName: "add"
                text: "إضافة حقل مخصص"
                onClicked: step.addCustomField()
            }
        }
    }

    // ---- 10. network identity ----
    LabeledGroup {
        objectName: "identityGroup"
        title: "هوية الشبكة على الكارت"
        iconName: "badge"
        Column {
            spacing: 10
            LabeledField {
                width: parent.width
                label: "اسم الشبكة"
                TextField {
                    objectName: "identityName"
                    width: parent.width
                    placeholderText: "مثال: شبكة النور"
                    onTextEdited: design.setNetworkName(text)
                    Component.onCompleted: text = design.networkName
                }
            }
            LabeledField {
                width: parent.width
                label: "رقم دعم الشبكة"
                TextField {
                    objectName: "identityPhone"
                    width: parent.width
                    placeholderText: "مثال: 0912345678"
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    leftToRight: true
                    onTextEdited: design.setSupportPhone(text)
                    Component.onCompleted: text = design.supportPhone
                }
            }
            LabeledField {
                width: parent.width
                label: "لغة التسميات على الكارت"
                Row {
                    width: parent.width
                    spacing: 8
                    AppChip {
                        objectName: "language_ar"
                        label: "عربي"
                        selected: design.labelsLanguage === "ar"
                        tapAction: function() { design.setLabelsLanguage("ar") }
                    }
                    AppChip {
                        objectName: "language_en"
                        label: "English"
                        selected: design.labelsLanguage === "en"
                        tapAction: function() { design.setLabelsLanguage("en") }
                    }
                }
            }
            LabeledField {
                width: parent.width
                label: "العملة"
                TextField {
                    objectName: "identityCurrency"
                    width: parent.width
                    placeholderText: "مثال: ج"
                    onTextEdited: design.setCurrency(text)
                    Component.onCompleted: text = design.currency
                }
            }
            Item {
                width: parent.width
                implicitHeight: saveIdentity.implicitHeight
                Button {
                    id: saveIdentity
                    objectName: "saveIdentity"
                    anchors.left: parent.left // the start side once mirrored
                    kind: "tonal"
                    iconName: "save"
                    text: "اعتماد كهوية افتراضية"
                    onClicked: design.saveIdentityAsDefault()
                }
            }
        }
    }

    // ---- 11. the template's own colours ----
    Item {
        implicitHeight: restore.implicitHeight
        Button {
            id: restore
            objectName: "restoreColors"
            anchors.left: parent.left // the start side once mirrored
            kind: "outlined"
            iconName: "restart_alt"
            text: "استعادة ألوان القالب الافتراضية"
            onClicked: design.restoreTemplateColors()
        }
    }

    // ---- pictures and custom fields through their dialogs ----
    property bool pickingBackground: false
    function pickImage(background) {
        pickingBackground = background
        fileDialog.open()
    }
    FileDialog {
        id: fileDialog
        objectName: "pictureDialog"
        title: pickingBackground ? "صورة الخلفية" : "الشعار"
        fileMode: FileDialog.OpenFile
        nameFilters: ["الصور (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"]
        onAccepted: design.pickPicture(selectedFile, step.pickingBackground)
    }

    function addCustomField() {
        const dialog = customFieldDialog.createObject(step.studio || step)
        dialog.answered.connect(function(label, value) {
            if (step.studio && !step.studio.shown) return
            if (design.canAddCustomField(label, value)) design.addCustomField(label, value)
        })
        dialog.open()
    }
    Component { id: customFieldDialog; CustomFieldDialog { model: design } }
}
