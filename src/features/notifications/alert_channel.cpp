/*
 * Maps each alert channel to its fixed id, name, description and importance. It also maps each
 * notification permission state to the label the settings screen shows.
 */
#include "features/notifications/alert_channel.h"

#include <array>

using namespace Qt::StringLiterals;

namespace tavix::notifications {

const ChannelDetails &channelDetails(AlertChannel channel) {
    // Entries follow the AlertChannel enumerators' order because the enum value is the index; at()
    // throws std::out_of_range for a value beyond the five.
    static const std::array<ChannelDetails, 5> channels{{
        {u"tavix_router_status"_s, u"حالة الراوتر"_s, u"انقطاع الاتصال بالراوتر وعودته"_s, ChannelImportance::high},
        {u"tavix_low_stock"_s, u"نفاد الكروت"_s, u"تنبيه عند انخفاض الكروت المتاحة لبروفايل"_s,
         ChannelImportance::normal},
        {u"tavix_daily_summary"_s, u"ملخص المبيعات اليومي"_s, u"ملخص مبيعات اليوم في الوقت المحدد"_s,
         ChannelImportance::normal},
        {u"tavix_card_expiry"_s, u"اقتراب انتهاء كرت"_s, u"تنبيه قبل انتهاء كرت مُفعّل"_s, ChannelImportance::high},
        {u"tavix_admin"_s, u"لوحة الإدارة"_s, u"المستخدمون الجدد"_s, ChannelImportance::high},
    }};
    return channels.at(static_cast<std::size_t>(channel));
}

QString permissionLabel(NotificationPermission permission) {
    switch (permission) {
    case NotificationPermission::granted:
        return u"مسموح"_s;
    case NotificationPermission::denied:
        return u"مرفوض — فعّل الإشعارات من إعدادات النظام"_s;
    case NotificationPermission::unknown:
        return u"لم يُحدَّد بعد"_s;
    case NotificationPermission::unsupported:
        // unsupported falls through to the final return, which also answers any value outside the
        // enumeration.
        break;
    }
    return u"غير مدعومة على هذه المنصة"_s;
}

} // namespace tavix::notifications
