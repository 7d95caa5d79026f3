import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit
import Tavix.PrintStudio.Widgets

// The print studio's views: the carousel in the header's look, the live card of every built
// design (plain and with its QR code), a sheet page, and every form control.
Rectangle {
    id: page
    property string settings: ""
    property string settingsQr: ""
    property string settingsMarks: ""
    property var card: ({})
    property var cards: []
    color: Theme.surface
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Flickable {
        anchors.fill: parent
        contentHeight: body.implicitHeight + 32
        clip: true

        Column {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 16

            Rectangle {
                width: parent.width
                height: carousel.implicitHeight + 24
                radius: 18
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#4A4F86" }
                    GradientStop { position: 1; color: "#6E73A8" }
                }
                TemplateCarousel {
                    id: carousel
                    y: 12
                    width: parent.width
                    settings: page.settings
                    cardData: page.card
                    aspect: 1.8
                    cardHeight: 130
                }
            }

            Flow {
                width: parent.width
                spacing: 16
                Repeater {
                    model: TemplateCarouselModel { settingsJson: page.settings }
                    Column {
                        spacing: 6
                        AppText { text: model.name; textStyle: Theme.titleSmall }
                        Row {
                            spacing: 12
                            CardLivePreview { width: 270; height: 150; settings: model.pageSettings; cardData: page.card; windowLabel: "24 ساعة"; timeMode: "usageWindow" }
                            CardLivePreview { width: 270; height: 150; settings: page.settingsQr; cardData: page.card }
                            CardLivePreview { width: 150; height: 84; settings: model.pageSettings; cardData: page.card }
                        }
                    }
                }
            }

            Row {
                spacing: 16
                PagePreview {
                    width: 420
                    settings: page.settings
                    cards: page.cards
                    pageIndex: 0
                    pageCount: 2
                    title: "B-20261215-0001"
                }
                PagePreview {
                    width: 420
                    settings: page.settingsMarks
                    cards: page.cards.slice(0, 5)
                    pageIndex: 1
                    pageCount: 2
                    title: "B—"
                }
            }

            WideColumns {
                width: parent.width
                Column {
                    spacing: 12
                    StudioStep {
                        width: parent.width
                        number: 1
                        title: "الكروت: العدد والباقة والزمن"
                        iconName: "style"
                        startOpen: true
                        OptionTile { title: "استخدام فعلي"; iconName: "timer"; selected: true }
                        OptionTile { title: "متواصل من أول دخول"; iconName: "schedule" }
                        PickerField { label: "البروفايل"; iconName: "speed"; required: true; placeholder: "اختر البروفايل"; value: "   " }
                        PickerField { label: "البروفايل"; iconName: "speed"; required: true; value: "يوم واحد"; loading: true }
                        PickerField { label: "البروفايل"; iconName: "speed"; required: true; placeholder: "اختر البروفايل"; errorText: "اختر بروفايلاً موجوداً على الراوتر" }
                    }
                    StudioStep {
                        width: parent.width
                        number: 2
                        title: "التصميم"
                        iconName: "palette"
                        status: Component { StatusPill { text: "جاهز"; statusColor: Theme.success() } }
                    }
                    AdvancedPanel {
                        width: parent.width
                        title: "خيارات إضافية للكروت"
                        open: true
                        IntStepper { label: "طول اسم المستخدم"; value: 4; min: 4; max: 12 }
                        IntStepper { label: "معطل"; value: 6; min: 4; max: 12; enabled: false }
                    }
                }
                Column {
                    spacing: 12
                    StudioSection {
                        width: parent.width
                        title: "الألوان"
                        iconName: "format_color_fill"
                        startOpen: true
                        ColorPickerRow { label: "لون التمييز"; value: 0xFF0D47A1 }
                        ColorPickerRow { label: "لون النص"; value: 0x80111111 }
                        LabeledSlider { label: "حجم الخط"; value: 1.6; min: 0.7; max: 1.4; divisions: 14; format: function(v) { return "×" + v.toFixed(2) } }
                    }
                    Row {
                        spacing: 8
                        OptionCard { width: 120; title: "اسم مستخدم فقط"; iconName: "person"; selected: true }
                        OptionCard { width: 120; title: "مستخدم + كلمة مرور"; iconName: "key" }
                        OptionCard { width: 120; title: "صفحة الدخول"; iconName: "web"; accent: "#2E7D32"; selected: true }
                    }
                    LabeledField {
                        width: parent.width
                        label: "البادئة"
                        iconName: "label"
                        required: true
                        errorText: "البادئة أطول من 6 أحرف"
                        TextField { width: parent.width; text: "CAFE-NORTH" }
                    }
                    LabeledGroup {
                        width: parent.width
                        title: "السعر والتكلفة"
                        iconName: "payments"
                        row: true
                        TextField { label: "السعر"; text: "5" }
                        TextField { label: "التكلفة"; text: "3.5" }
                    }
                }
            }
        }
    }
}
