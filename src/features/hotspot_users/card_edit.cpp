#include "features/hotspot_users/card_edit.h"

#include "core/utils/formatters.h"
#include "domain/cards/card_time_unit.h"
#include "features/hotspot_users/hotspot_labels.h"
#include "features/hotspot_users/hotspot_users_service.h"
#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/router_text.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using tavix::mikrotik::ValidityMarkers;
using tavix::mikrotik::VuvazuvMarkers;

namespace tavix::hotspot {

namespace {

QString label(qint64 seconds) { return cards::card_time_unit::labelOfSeconds(seconds); }
QString routerDuration(qint64 seconds) { return toRouterOsDuration(std::chrono::seconds(seconds)); }
qint64 ceilMinutes(qint64 seconds) { return seconds > 0 ? (seconds + 59) / 60 : -((-seconds) / 60); }

struct TimeStep {
    bool reEnable = false;
};

TimeStep planTime(CardEditPlan &plan, const HotspotUserView &view, const CardEdit &edit, CardTimeTarget target,
                  const QDateTime &now) {
    TimeStep step;
    const mikrotik::RouterHotspotUser &user = view.user();
    const QString by = card_time_target::label(target);
    const std::optional<qint64> set = edit.setTime ? std::optional<qint64>(edit.setTime->count()) : std::nullopt;
    const qint64 add = edit.addTime ? edit.addTime->count() : 0;
    plan.timeBy = target;

    switch (target) {
    case CardTimeTarget::tavixMarker: {
        const qint64 v = view.validitySeconds().value_or(0);
        const std::optional<QDateTime> expires = view.validityExpiresAt();
        const qint64 n = set ? *set : v + add;
        if (!expires) {
            plan.comment = ValidityMarkers::withMarkers(user.comment, n);
            plan.changes << u"الزمن: "_s + label(n) + u" من أول دخول (لم يبدأ بعد — "_s + by + u")"_s;
        } else {
            const QDateTime start = v >= 1 ? expires->addSecs(-v) : now;
            const QDateTime end = set ? start.addSecs(*set) : std::max(*expires, now).addSecs(add);
            plan.comment = ValidityMarkers::withMarkers(user.comment, n, end.toSecsSinceEpoch());
            plan.changes << u"الزمن: "_s + label(n) + u" من أول دخول — ينتهي "_s +
                                isolated(fmtDateTime(end)) + u" ("_s + by + u")"_s;
            if (end <= now) {
                plan.warning = u"المدة الجديدة منتهية بالفعل — سيُعطَّل الكارت عند أول تشغيل للسكربت"_s;
            }
        }
        plan.limitUptime = CardEditPlan::scaledUptimeCap(view.limitUptime(), v, n);
        plan.timeLimit = label(n);
        break;
    }
    case CardTimeTarget::vuvazuvMinutes: {
        const qint64 m = view.vuvazuvMinutes().value_or(0);
        const qint64 minutes = set ? ceilMinutes(*set) : m + ceilMinutes(add);
        plan.comment = QString::number(minutes);
        plan.timeLimit = label(minutes * 60);
        const bool started = view.vuvazuvStarted();
        plan.limitUptime = routerDuration(minutes * 60 + (started ? view.uptime().count() : 0));
        if (started) {
            plan.changes << u"الزمن المتبقي: "_s + QString::number(minutes) + u" دقيقة — ينتهي "_s +
                                isolated(fmtDateTime(now.addSecs(minutes * 60))) + u" ("_s + by + u")"_s;
        } else {
            plan.changes << u"الزمن: "_s + QString::number(minutes) + u" دقيقة من أول دخول (لم يبدأ بعد — "_s + by +
                                u")"_s;
        }
        if (minutes > 0) {
            step.reEnable = user.disabled && !edit.disabled;
        } else {
            plan.warning = u"المتبقي صفر — سيُعطَّل الكارت عند أول تشغيل للعدّاد"_s;
        }
        break;
    }
    case CardTimeTarget::limitUptime: {
        const qint64 cap = view.limitUptime() ? view.limitUptime()->count() : 0;
        const qint64 used = view.uptime().count();
        const qint64 limit = set ? *set : std::max(cap, used) + add;
        plan.limitUptime = routerDuration(limit);
        if (user.comment.contains(u"fisnihed"_s) && VuvazuvMarkers::isVuvazuvEmail(user.email)) {
            plan.comment = u"40000"_s;
        }
        step.reEnable = user.disabled && !edit.disabled && used < limit;
        plan.timeLimit = label(limit);
        plan.changes << u"الزمن: "_s + isolated(u"limit-uptime = "_s + routerDuration(limit)) +
                            u" (وقت اتصال فعلي — "_s + by + u")"_s;
        if (set && used >= limit) {
            plan.warning = u"المستهلك ("_s + fmtDuration(std::chrono::seconds(used)) +
                           u") يساوي المدة الجديدة أو يتجاوزها — صفّر العدّادات ليعمل الكارت"_s;
        }
        break;
    }
    }
    return step;
}

void planData(CardEditPlan &plan, const HotspotUserView &view, const CardEdit &edit) {
    const qint64 bytes = std::max<qint64>(
        0, edit.setBytes ? *edit.setBytes : view.user().limitBytesTotal.value_or(0) + edit.addBytes.value_or(0));
    plan.limitBytesTotal = bytes;
    plan.dataQuota = dataLabelOf(bytes);
    plan.changes << (bytes > 0 ? u"السعة: "_s + isolated(fmtBytes(double(bytes))) : u"السعة: بلا حد"_s);
    if (bytes > 0 && view.bytes() >= bytes && !plan.warning) {
        plan.warning = u"المستهلك ("_s + isolated(fmtBytes(double(view.bytes()))) +
                       u") يساوي السعة الجديدة أو يتجاوزها — صفّر العدّادات"_s;
    }
}

} // namespace

bool CardEdit::isEmpty() const {
    return !addTime && !setTime && !addBytes && !setBytes && !profile && !password && !disabled && !resetCounters &&
           !disconnect;
}

bool CardEditPlan::isEmpty() const {
    return !comment && !limitUptime && !limitBytesTotal && !password && !profile && !disabled && !resetCounters &&
           !disconnect;
}

QString card_time_target::label(CardTimeTarget target) {
    switch (target) {
    case CardTimeTarget::tavixMarker: return u"محرك تافكس برو (ZQV)"_s;
    case CardTimeTarget::vuvazuvMinutes: return u"عدّادك على الراوتر (التعليق = الدقائق)"_s;
    case CardTimeTarget::limitUptime: return u"المايكروتيك عبر limit-uptime"_s;
    }
    return {};
}

QString card_time_target::name(CardTimeTarget target) {
    switch (target) {
    case CardTimeTarget::tavixMarker: return u"tavixMarker"_s;
    case CardTimeTarget::vuvazuvMinutes: return u"vuvazuvMinutes"_s;
    case CardTimeTarget::limitUptime: return u"limitUptime"_s;
    }
    return {};
}

QString card_edit_step::disabled(bool disabled) { return disabled ? u"التعطيل"_s : u"التفعيل"_s; }

CardTimeTarget CardEditPlan::timeTargetOf(const HotspotUserView &view, const batch::RouterUserFormat &format) {
    if (view.validitySeconds().value_or(0) >= 1) {
        return CardTimeTarget::tavixMarker;
    }
    if (view.vuvazuvMinutes()) {
        return HotspotUsersService::vuvazuvUsageType(view) ? CardTimeTarget::limitUptime
                                                           : CardTimeTarget::vuvazuvMinutes;
    }
    if (view.limitUptime()) {
        return CardTimeTarget::limitUptime;
    }
    // A continuous card of the VuvaZuv format keeps its time in the comment; one written with
    // the application's markers keeps it there.
    if (view.batch() && view.batch()->timeMode == CardTimeMode::Continuous) {
        return format.isVuvazuvCompat() ? CardTimeTarget::vuvazuvMinutes : CardTimeTarget::tavixMarker;
    }
    return CardTimeTarget::limitUptime;
}

std::optional<QString> CardEditPlan::scaledUptimeCap(std::optional<std::chrono::seconds> oldCap, qint64 oldSeconds,
                                                     qint64 newSeconds) {
    if (!oldCap || oldCap->count() <= 0 || oldSeconds <= 0 || newSeconds <= 0) {
        return std::nullopt;
    }
    const qint64 factor =
        std::clamp<qint64>(std::llround(double(oldCap->count()) / double(oldSeconds)), 1, 100);
    return routerDuration(newSeconds * factor);
}

CardEditPlan CardEditPlan::of(const HotspotUserView &view, const CardEdit &edit,
                              const batch::RouterUserFormat &format, const QDateTime &now) {
    CardEditPlan plan;
    const mikrotik::RouterHotspotUser &user = view.user();
    TimeStep time;
    if (edit.addTime || edit.setTime) {
        time = planTime(plan, view, edit, timeTargetOf(view, format), now);
    }
    if (edit.addBytes || edit.setBytes) {
        planData(plan, view, edit);
    }
    if (edit.resetCounters) {
        plan.changes << u"تصفير عدّادات الاستخدام (الوقت والبايتات)"_s;
    }
    if (edit.profile && *edit.profile != user.profile) {
        plan.profile = edit.profile;
        plan.changes << u"البروفايل: "_s + isolated(user.profile) + u" ← "_s + isolated(*edit.profile);
    }
    if (edit.password && !edit.password->isEmpty()) {
        plan.password = edit.password;
        plan.changes << u"كلمة المرور: غُيّرت"_s;
    }
    if (edit.disabled && *edit.disabled != user.disabled) {
        plan.disabled = edit.disabled;
        plan.changes << (*edit.disabled ? u"تعطيل الكارت"_s : u"تفعيل الكارت"_s);
    }
    if (time.reEnable) {
        plan.disabled = false;
        plan.changes << u"تفعيل الكارت (أُضيف له وقت)"_s;
    }
    plan.resetCounters = edit.resetCounters;
    plan.disconnect = edit.disconnect && view.session().has_value();
    if (plan.disconnect) {
        plan.changes << u"فصل الجلسة الحالية"_s;
    }
    return plan;
}

QString CardEditException::messageOf(const QStringList &done, const std::exception_ptr &cause) {
    const QString why = mikrotik::routerErrorText(cause);
    if (done.isEmpty()) {
        return u"لم يُطبَّق التعديل: "_s + why;
    }
    return u"طُبّق جزئياً ("_s + done.join(u"، "_s) + u") ثم توقف: "_s + why + u" — راجع الكارت وأعد المحاولة"_s;
}

CardEditException::CardEditException(QStringList done, std::exception_ptr cause)
    : AppException(messageOf(done, cause)), m_done(std::move(done)), m_cause(std::move(cause)) {}

} // namespace tavix::hotspot
