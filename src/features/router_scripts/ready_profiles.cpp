#include "features/router_scripts/ready_profiles.h"

using namespace Qt::StringLiterals;

namespace tavix::router_scripts::ReadyProfiles {

const QList<ReadyProfile> &time() {
    static const QList<ReadyProfile> entries = [] {
        QList<ReadyProfile> list;
        for (int hours = 1; hours <= 12; ++hours) {
            list << ReadyProfile{QString::number(hours) + u'H', hours * 3600LL, std::nullopt, {}};
        }
        list << ReadyProfile{u"24"_s, 86400LL, std::nullopt, {}};
        list << ReadyProfile{u"7D"_s, 604800LL, std::nullopt, {}};
        list << ReadyProfile{u"HGD"_s, std::nullopt, std::nullopt,
                             u"غير محدّد: أُنشئ بلا حدّ زمن — حدِّد مدته من محرّر البروفايل قبل توليد كروته"_s};
        return list;
    }();
    return entries;
}

const QList<ReadyProfile> &data() {
    static const QList<ReadyProfile> entries = [] {
        QList<ReadyProfile> list;
        for (int gb = 1; gb <= 10; ++gb) {
            list << ReadyProfile{QString::number(gb) + u"Giga"_s, std::nullopt, double(gb), {}};
        }
        return list;
    }();
    return entries;
}

const QList<ReadyProfile> &all() {
    static const QList<ReadyProfile> entries = time() + data();
    return entries;
}

} // namespace tavix::router_scripts::ReadyProfiles
