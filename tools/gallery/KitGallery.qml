import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// Every control of the UI kit and of the style on one page.
Rectangle {
    id: page
    color: Theme.surface
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    GradientHeader {
        id: header
        width: parent.width
        title: "معرض عناصر الواجهة"
        subtitle: "كل عنصر في الوضعين الفاتح والداكن"
        iconName: "palette"
        colors: ["#184D93", "#4781CC"]
        actions: [
            HeaderIconButton { iconName: "arrow_back"; tooltip: "رجوع"; pressAction: function() {} },
            HeaderIconButton { iconName: "refresh"; tooltip: "تحديث" }
        ]
        badges: Row {
            spacing: 6
            HeaderChip { label: "متصل"; live: true }
            HeaderChip { label: "تجريبي"; iconName: "science"; tapAction: function() {} }
        }
        bottomContent: RowLayout {
            spacing: 10
            StatTile { Layout.fillWidth: true; glass: true; label: "الكروت"; value: 1234; iconName: "style" }
            StatTile { Layout.fillWidth: true; glass: true; label: "المبيعات"; value: 12.5; suffix: " ج"; iconName: "payments" }
            RadarSweep {}
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: body.implicitHeight + 40
        clip: true

        WideColumns {
            id: body
            x: 16
            y: 16
            width: parent.width - 32

            SectionCard {
                title: "الأزرار"
                subtitle: "ممتلئ، نغمي، مخطط، نصي"
                iconName: "smart_button"
                trailing: StatusPill { text: "مباشر"; statusColor: Theme.success(); live: true }
                Flow {
                    width: parent.width
                    spacing: 8
                    Button { text: "حفظ"; iconName: "save" }
                    Button { text: "إعادة المحاولة"; kind: "tonal"; iconName: "refresh" }
                    Button { text: "إلغاء"; kind: "outlined" }
                    Button { text: "تفاصيل"; kind: "text"; iconName: "keyboard_arrow_down" }
                    Button { text: "معطل"; enabled: false }
                    ToolButton { iconName: "more_vert" }
                    RoundButton { text: "دفعة جديدة" }
                }
            }
            SectionCard {
                title: "المدخلات"
                iconName: "edit"
                accentColor: Theme.warning()
                Column {
                    width: parent.width
                    spacing: 10
                    TextField { width: parent.width; label: "اسم الراوتر"; placeholderText: "مثال: الفرع الرئيسي"; helperText: "يظهر في القوائم" }
                    TextField { width: parent.width; label: "المنفذ"; text: "87a28"; errorText: "أدخل رقماً صحيحاً"; suffixIconName: "lan" }
                    Row { spacing: 12
                        Switch { text: "مفعّل"; checked: true }
                        Switch { text: "متوقف" }
                        CheckBox { text: "محدد"; checked: true }
                        CheckBox { text: "غير محدد" } }
                    Slider { width: parent.width; value: 0.35 }
                    SegmentedButton {
                        width: parent.width
                        value: "system"
                        segments: [{ label: "فاتح", iconName: "light_mode", value: "light" },
                                   { label: "داكن", iconName: "dark_mode", value: "dark" },
                                   { label: "النظام", iconName: "settings_suggest", value: "system" }]
                    }
                    Flow { width: parent.width; spacing: 6
                        AppChip { label: "الكل"; selected: true }
                        AppChip { label: "نشط"; iconName: "bolt" }
                        AppChip { label: "منتهي"; enabled: false } }
                }
            }
            SectionCard {
                title: "الإحصاءات"
                iconName: "insights"
                accentColor: Theme.info()
                Column {
                    width: parent.width
                    spacing: 10
                    RowLayout { width: parent.width; spacing: 10
                        StatTile { Layout.fillWidth: true; label: "المستخدمون النشطون"; value: 1234; iconName: "group" }
                        StatTile { Layout.fillWidth: true; label: "الربح"; value: 12.5; suffix: " ج"; accentColor: Theme.success(); iconName: "payments" } }
                    RowLayout { width: parent.width; spacing: 10
                        StatTile { Layout.preferredWidth: 120; label: "ضيق"; valueText: "٪٨٠"; iconName: "speed"; accentColor: Theme.warning() }
                        StatTile { Layout.preferredWidth: 120; label: "الأخطاء"; value: 3; iconName: "error"; accentColor: Theme.danger() }
                        Item { Layout.fillWidth: true } }
                    Row { spacing: 8
                        StatusPill { text: "متصل"; statusColor: Theme.success(); iconName: "check_circle" }
                        StatusPill { text: "تحذير"; statusColor: Theme.warning(); iconName: "warning" }
                        StatusPill { text: "خطأ"; statusColor: Theme.danger(); live: true }
                        StatusPill { text: "معلومة"; statusColor: Theme.info() } }
                    Row { spacing: 16
                        DotsIndicator { count: 4; currentIndex: 1; anchors.verticalCenter: parent.verticalCenter }
                        PulseDot { color: Theme.success(); anchors.verticalCenter: parent.verticalCenter }
                        BusyIndicator { running: true } }
                    AppProgressBar { width: parent.width; value: 0.62; color: Theme.success() }
                    ProgressDialogContent { width: parent.width; fraction: 0.456; text: "جارٍ إنشاء الكروت" }
                }
            }
            SectionCard {
                title: "الحالات"
                iconName: "view_agenda"
                accentColor: Theme.danger()
                Column {
                    width: parent.width
                    spacing: 10
                    ErrorCard {
                        width: parent.width
                        dense: true
                        title: "تعذر تحميل السجل"
                        message: "تعذر الاتصال بقاعدة البيانات"
                        details: "SQLITE_BUSY: database is locked"
                        detailsOpen: true
                        onRetry: function() {}
                    }
                    // A part whose build fails (a required property left unset).
                    PartLoader {
                        width: parent.width
                        height: 110
                        sourceComponent: Component { Rectangle { required property string title } }
                    }
                    EmptyState { width: parent.width; height: 120; iconName: "history"; title: "لا عمليات بعد"; subtitle: "تظهر العمليات هنا" }
                    EmptyState { width: parent.width; height: 200; iconName: "inbox"; title: "لا كروت"; subtitle: "أنشئ دفعة للبدء" }
                    SkeletonList { width: parent.width; height: 300; rowCount: 3; rowHeight: 60; header: true; interactive: false }
                    RelativeTimeText { prefix: "آخر تحديث "; time: new Date(Date.now() - 180000) }
                    RelativeTimeText { prefix: "آخر محاولة " }
                }
            }
            SectionCard {
                title: "القوائم والتنقل"
                iconName: "list"
                Column {
                    width: parent.width
                    spacing: 8
                    SectionTitle { width: parent.width; title: "عنوان قسم"; iconName: "bookmark"; accentColor: Theme.info(); pill: StatusPill { text: "٣" } }
                    ItemDelegate { width: parent.width; text: "سياسة الخصوصية"; subtitle: "كيف نتعامل مع بياناتك"; iconName: "privacy_tip"; trailingIconName: "arrow_forward_ios" }
                    ExpansionTile { width: parent.width; title: "خيارات متقدمة"; iconName: "tune"; expanded: true
                        AppText { width: parent.width; text: "محتوى يظهر عند الفتح"; leftPadding: 14; rightPadding: 14 } }
                    Divider { width: parent.width }
                    TabBar { width: parent.width
                        TabButton { text: "الكل" } TabButton { text: "النشطة" } TabButton { text: "المنتهية" } }
                    NavigationBar { width: parent.width; currentIndex: 1
                        destinations: [{ label: "الرئيسية", iconName: "dashboard" }, { label: "الطباعة", iconName: "print" },
                                       { label: "المالية", iconName: "payments" }, { label: "الحساب", iconName: "person" }] }
                    GlassTileDemo { width: parent.width }
                }
            }
            SectionCard {
                title: "النوافذ المنبثقة"
                iconName: "web_asset"
                Item {
                    width: parent.width
                    height: 210
                    Rectangle {
                        id: tipBox
                        width: tipText.implicitWidth + 16; height: 26; radius: 8; color: Theme.inverseSurface
                        AppText { id: tipText; anchors.centerIn: parent; text: "تلميح الأداة"; textStyle: Theme.textStyle(11.5, 1.35, 0, Theme.onInverseSurface) }
                    }
                    Rectangle {
                        y: 40; width: 200; height: 96; radius: 14; color: Theme.popupFill
                        Shadow { anchors.fill: parent; radius: 14; elevation: 3; z: -1 }
                        Column { anchors.fill: parent; anchors.margins: 6
                            MenuItem { width: parent.width; text: "تعديل"; iconName: "edit" }
                            MenuItem { width: parent.width; text: "حذف"; iconName: "delete" } }
                    }
                    Rectangle {
                        x: 0; y: 148; width: parent.width; height: 56; radius: 14; color: Theme.inverseSurface
                        Row { x: 16; anchors.verticalCenter: parent.verticalCenter; spacing: 10
                            Icon { name: "check_circle"; size: 18; color: Theme.success(true) }
                            AppText { text: "تم نسخ بريد الدعم"; textStyle: Theme.textStyle(12.5, 1.45, 500, Theme.onInverseSurface) } }
                    }
                }
            }
        }
    }

    component GlassTileDemo: Rectangle {
        height: 76
        radius: 14
        color: "#1E5CAD"
        GlassTile {
            x: 12; y: 12; width: parent.width - 24
            AppText { text: "بلاطة زجاجية فوق الترويسة"; textStyle: Theme.textStyle(12.5, 1.3, 700, "white") }
        }
    }
}
