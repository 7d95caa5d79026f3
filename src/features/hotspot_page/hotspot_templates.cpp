#include "features/hotspot_page/hotspot_templates.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::hotspot_page {

const QList<HotspotTemplateInfo> &hotspotTemplates() {
    static const QList<HotspotTemplateInfo> catalogue{
        {u"spring"_s, u"الأزرق"_s, u"شريط برتقالي باسم الشبكة وأيقونات تواصل"_s},
        {u"violet"_s, u"البنفسجي"_s, u"شريط أيقونات علوي وبطاقة بنفسجية"_s},
        {u"waves"_s, u"الموجات"_s, u"خلفية هندسية بلون الشبكة وبطاقة بيضاء"_s},
        {u"golden"_s, u"الليل الذهبي"_s, u"سماء ليلية بهلال وأزرار ذهبية"_s},
        {u"candy"_s, u"الألوان"_s, u"بطاقة بيضاء بزوايا ملوّنة وأزرار بنية"_s},
        {u"sunset"_s, u"الغروب"_s, u"تدرّج برتقالي وردي وبطاقة زجاجية"_s},
        {u"forest"_s, u"الغابة"_s, u"أخضر هادئ بأوراق شفافة"_s},
        {u"ocean"_s, u"المحيط"_s, u"أزرق عميق بأمواج في الأسفل"_s},
        {u"glass"_s, u"الزجاج"_s, u"فقاعات ملوّنة خلف بطاقة زجاجية"_s},
        {u"neon"_s, u"النيون"_s, u"أسود بإضاءة وردية وسماوية"_s},
        {u"desert"_s, u"الصحراء"_s, u"كثبان رملية وألوان دافئة"_s},
        {u"royal"_s, u"الملكي"_s, u"عنابي بإطار ذهبي"_s},
        {u"elegant"_s, u"الأنيق"_s, u"أبيض وأسود بخطوط رفيعة"_s},
        {u"galaxy"_s, u"المجرّة"_s, u"فضاء بنفسجي ونجوم"_s},
        {u"stadium"_s, u"الملعب"_s, u"عشب أخضر بخطوط الملعب"_s},
        {u"custom"_s, u"صمّمها بنفسك"_s, u"خلفية وألوان وزوايا من اختيارك"_s},
        {u"aurora"_s, u"الشفق"_s, u"أضواء شفق متحركة خلف بطاقة زجاجية"_s},
        {u"notebook"_s, u"الدفتر"_s, u"ورقة دفتر بسطور وهامش أحمر"_s},
        {u"matrix"_s, u"المطر الرقمي"_s, u"أسود بأعمدة خضراء متساقطة"_s},
        {u"cyber"_s, u"السايبر"_s, u"أصفر وأسود بزوايا مقصوصة"_s},
        {u"bubbles"_s, u"الفقاعات"_s, u"فقاعات متصاعدة على أزرق مائي"_s},
        {u"sudan"_s, u"السودان"_s, u"ألوان العلم بخطوط أنيقة"_s},
        {u"cafe"_s, u"المقهى"_s, u"خشب دافئ وكوب قهوة"_s},
        {u"arabesque"_s, u"الزخرفة"_s, u"نقش إسلامي هندسي وقوس"_s},
        {u"retro"_s, u"الثمانينات"_s, u"غروب وشبكة نيون متحركة"_s},
        {u"holo"_s, u"الهولوغرام"_s, u"ألوان قزحية متحركة"_s},
        {u"nightcity"_s, u"مدينة الليل"_s, u"أفق مدينة بأضواء متلألئة"_s},
        {u"modern"_s, u"عصري"_s, u"بطاقة على تدرّج لوني"_s},
        {u"classic"_s, u"كلاسيكي"_s, u"أبيض نظيف وبسيط"_s},
        {u"dark"_s, u"داكن"_s, u"ليلي بلمسة نيون"_s},
        {u"marble"_s, u"الرخام الذهبي"_s, u"رخام فاتح وعروق وأزرار ذهبية"_s},
        {u"rain"_s, u"المدينة التقنية"_s, u"ليل أزرق ومطر متحرك"_s},
        {u"origami"_s, u"الأوريغامي"_s, u"طيّات ورقية ملوّنة"_s},
        {u"circuit"_s, u"اللوحة الأم"_s, u"دوائر إلكترونية وزر نابض"_s},
        {u"sakura"_s, u"زهر الكرز"_s, u"وردي ياباني ناعم"_s},
        {u"satellite"_s, u"القمر الصناعي"_s, u"فضاء بنجوم وقمر يدور في مداره"_s},
        {u"globe"_s, u"الشبكة العالمية"_s, u"كرة أرضية سلكية تدور"_s},
        {u"tropical"_s, u"الشاطئ"_s, u"بحر فيروزي ورمل"_s},
        {u"mesh"_s, u"شبكة البيانات"_s, u"تدرّج شبكي متحرك بزجاج"_s},
        {u"memphis"_s, u"الأشكال"_s, u"أشكال هندسية مرحة"_s},
        {u"chalk"_s, u"السبورة"_s, u"سبورة خضراء بخط طباشيري"_s},
        {u"tower"_s, u"برج الإرسال"_s, u"حلقات واي‑فاي متمددة متحركة"_s},
        {u"floral"_s, u"الورد"_s, u"زهور ناعمة أنثوية"_s},
        {u"mountains"_s, u"الجبال"_s, u"قمم جبال ضبابية هادئة"_s},
        {u"dish"_s, u"طبق الأقمار"_s, u"موجات استقبال متمددة متحركة"_s},
        {u"liquid"_s, u"ليكود جلاس"_s, u"زجاج سائل وخلفية من صورة هاتفك"_s},
    };
    return catalogue;
}

bool isCatalogueDesign(const QString &id) {
    const QList<HotspotTemplateInfo> &all = hotspotTemplates();
    return std::any_of(all.begin(), all.end(),
                       [&](const HotspotTemplateInfo &info) { return info.id == id; });
}

bool isStyledDesign(const QString &id) {
    return isCatalogueDesign(id) && id != u"modern" && id != u"classic" && id != u"dark";
}

} // namespace tavix::hotspot_page
