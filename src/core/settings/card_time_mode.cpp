#include "core/settings/card_time_mode.h"

namespace tavix::card_time_mode {

namespace {
const std::array<CardTimeModeInfo, 4> modes{{
    {CardTimeMode::Usage, u"usage", u"استخدام فعلي", u"الزمن يُحتسب فقط أثناء اتصال الجهاز", u"استخدام", u"usage",
     u"وقت استخدام فعلي"},
    {CardTimeMode::Continuous, u"continuous", u"متواصل من أول دخول",
     u"يبدأ العدّ عند أول دخول ويستمر حتى لو انقطع الجهاز", u"من أول دخول", u"from 1st login",
     u"متواصلة من أول دخول"},
    {CardTimeMode::UsageWindow, u"usageWindow", u"استخدام فعلي خلال مدة",
     u"حد استخدام فعلي (limit-uptime) + نافذة صلاحية تبدأ من أول دخول — بعدها يتوقف الكارت ولو بقي رصيد وقت",
     u"استخدام", u"usage", u"وقت استخدام فعلي خلال مدة محددة"},
    {CardTimeMode::Profile, u"profile", u"حسب البروفايل",
     u"سكربت البروفايل على الراوتر يدير الزمن — لا يُرسل التطبيق حد وقت", u"حسب الباقة", u"per plan",
     u"حسب نظام الباقة"},
}};
} // namespace

const std::array<CardTimeModeInfo, 4> &all() { return modes; }

const CardTimeModeInfo &info(CardTimeMode mode) {
    for (const CardTimeModeInfo &m : modes) {
        if (m.mode == mode) {
            return m;
        }
    }
    return modes.front();
}

QString name(CardTimeMode mode) { return QString::fromUtf16(info(mode).name); }

CardTimeMode fromName(const QString &text) {
    for (const CardTimeModeInfo &m : modes) {
        if (text == QString::fromUtf16(m.name)) {
            return m.mode;
        }
    }
    return CardTimeMode::Usage;
}

QString label(CardTimeMode mode) { return QString::fromUtf16(info(mode).label); }
QString hint(CardTimeMode mode) { return QString::fromUtf16(info(mode).hint); }
QString cardText(CardTimeMode mode) { return QString::fromUtf16(info(mode).cardText); }
QString cardTextEn(CardTimeMode mode) { return QString::fromUtf16(info(mode).cardTextEn); }
QString detailLabel(CardTimeMode mode) { return QString::fromUtf16(info(mode).detailLabel); }

} // namespace tavix::card_time_mode
