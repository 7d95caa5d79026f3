#include "engines/batch/expiry_enforcement.h"

#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/scripts/router_os_snippets.h"


using namespace Qt::StringLiterals;

namespace tavix::batch {

using mikrotik::ValidityEngineStatus;

namespace {

const QString prefix = u"الفصل: "_s;
const QString neverEnds = u"الفصل: لا أحد — الكارت لن ينتهي"_s;

QString profilePart(const QString &profile) {
    return profile.isEmpty() ? QString() : u" \""_s + profile + u'"';
}

qint64 ceilMinutes(qint64 seconds) {
    return seconds > 0 ? (seconds + 59) / 60 : 0;
}

QString num(qint64 n) {
    return QString::number(n);
}

ExpiryEnforcement decide(ExpiryEnforcer enforcer, QString description, std::optional<QString> reason = std::nullopt,
                         bool unverified = false) {
    return {enforcer, std::move(description), std::move(reason), unverified};
}

ExpiryEnforcement continuous(bool unverified, const RouterUserFormat &format, const QString &profile, qint64 v,
                             const EnforcementFacts &facts) {
    const bool ready = engineReady(facts.engine);
    const bool stamp = hasVuvazuvStampScript(facts.onLogin);
    const QString n = num(ceilMinutes(v));
    const QString part = profilePart(profile);
    if (format.isVuvazuvCompat()) {
        if (stamp) {
            return decide(ExpiryEnforcer::vuvazuvCounter, u"الفصل: عدّادك على الراوتر (التعليق = "_s + n + u" دقيقة)"_s);
        }
        if (ready && facts.validityFromComment) {
            return decide(ExpiryEnforcer::tavixEngine,
                          u"الفصل: محرك تافكس برو (tavix-validity) يقرأ الدقائق من التعليق ("_s + n + u" دقيقة)"_s);
        }
        if (unverified) {
            return decide(ExpiryEnforcer::tavixEngine,
                          u"الفصل: عدّادك على الراوتر (التعليق = "_s + n + u" دقيقة) — لم نتحقق"_s,
                          u"لم نتمكن من التحقق من سكربتات الراوتر"_s +
                              (profile.isEmpty() ? QString() : u" للبروفايل"_s + part) +
                              u" — إن لم يكن عدّادك (أو محرك تافكس برو) يعمل فلن ينتهي الكارت أبداً"_s,
                          true);
        }
        return decide(ExpiryEnforcer::none, neverEnds,
                      u"لا يوجد عدّاد على البروفايل"_s + part +
                          u" (سكربت دخول يختم أول دخول) ولا محرك تافكس برو يقرأ الدقائق من التعليق — لن يُفصل الكارت بعد "_s +
                          n + u" دقيقة. ثبّت سكربت الدخول من \"سكربتات الراوتر\"، أو غيّر طريقة العدّ إلى \""_s +
                          router_time_counting::label(RouterTimeCounting::tavixEngine) + u'"');
    }
    if (ready) {
        return decide(ExpiryEnforcer::tavixEngine, u"الفصل: محرك تافكس برو (tavix-validity)"_s);
    }
    if (unverified) {
        return decide(ExpiryEnforcer::tavixEngine, u"الفصل: محرك تافكس برو (tavix-validity) — لم نتحقق"_s,
                      u"تعذّر التحقق من محرك الصلاحية المتواصلة على الراوتر (مهلة أو صلاحيات) — إن لم يكن مثبتاً ومجدوله يعمل فلن ينتهي الكارت أبداً"_s,
                      true);
    }
    const QString state = facts.engine ? facts.engine->label() : u"غير مثبّت"_s;
    return decide(ExpiryEnforcer::none, neverEnds,
                  u"محرك الصلاحية المتواصلة غير جاهز على الراوتر ("_s + state +
                      u") — ثبّته من الإعدادات ← سكربتات الراوتر، أو اختر طريقة عدّ أخرى"_s);
}

} // namespace

bool engineReady(const std::optional<ValidityEngineStatus> &status) {
    return status && status->ready();
}

bool hasVuvazuvStampScript(const QString &onLogin) {
    if (onLogin.trimmed().isEmpty()) {
        return false;
    }
    if (mikrotik::RouterOsSnippets::parseHeader(onLogin, mikrotik::RouterOsSnippets::vuvazuvLoginName)) {
        return true;
    }
    const QString lower = onLogin.toLower();
    const QString marker = mikrotik::VuvazuvMarkers::markerEmail.toLower();
    const qsizetype at = marker.indexOf(u'@');
    return lower.contains(marker.mid(at)) || lower.contains(marker.left(at));
}

ExpiryEnforcement resolveExpiryEnforcement(bool unverified, const RouterUserFormat &format, CardTimeMode mode,
                                           const QString &profile, std::optional<qint64> validitySeconds,
                                           const EnforcementFacts &facts) {
    const qint64 v = validitySeconds.value_or(0);
    if (v < 1 && mode != CardTimeMode::Profile) {
        return decide(ExpiryEnforcer::noTimeLimit, u"الفصل: لا أحد — الكارت بلا زمن"_s,
                      u"لا يُنشأ كرت بلا زمن محدد — أدخل مدة الكارت (أكبر من صفر)."_s);
    }
    const QString uptime = u"الفصل: المايكروتيك عبر limit-uptime="_s + facts.routerUptime.value_or(num(v) + u's');
    switch (mode) {
    case CardTimeMode::Usage:
        return decide(ExpiryEnforcer::mikrotikUptime, uptime);
    case CardTimeMode::UsageWindow: {
        const QString d = uptime + u" (استخدام فعلي)"_s;
        if (facts.windowSeconds < 1) {
            return decide(ExpiryEnforcer::mikrotikUptime, d);
        }
        const QString wn = num(ceilMinutes(facts.windowSeconds));
        EnforcementFacts windowFacts = facts;
        windowFacts.routerUptime.reset();
        windowFacts.windowSeconds = 0;
        const ExpiryEnforcement s = continuous(unverified, format, profile, facts.windowSeconds, windowFacts);
        if (s.enforcer == ExpiryEnforcer::none) {
            return decide(ExpiryEnforcer::mikrotikUptime, d + u" — ونافذة الصلاحية ("_s + wn + u" دقيقة) بلا فاصل"_s,
                          u"زمن الاستخدام الفعلي مضمون من المايكروتيك، لكن نافذة الصلاحية ("_s + wn +
                              u" دقيقة من أول دخول) لن تُطبَّق: "_s +
                              s.reason.value_or(u"لا يوجد عدّاد ولا محرك صلاحية على الراوتر"_s));
        }
        QString inner = s.description;
        if (inner.startsWith(prefix)) {
            inner.remove(0, prefix.size());
        }
        return decide(s.enforcer, d + u" + نافذة "_s + wn + u" دقيقة — "_s + inner, s.reason, s.unverified);
    }
    case CardTimeMode::Profile: {
        const QString part = profilePart(profile);
        if (hasVuvazuvStampScript(facts.onLogin)) {
            return decide(ExpiryEnforcer::vuvazuvCounter, u"الفصل: سكربت دخول البروفايل"_s + part + u" (عدّاد VuvaZuv)"_s);
        }
        if (!facts.onLogin.trimmed().isEmpty()) {
            return decide(ExpiryEnforcer::profileScript, u"الفصل: سكربت on-login في البروفايل"_s + part);
        }
        if (unverified) {
            return decide(ExpiryEnforcer::profileScript, u"الفصل: سكربت البروفايل — لم نتحقق"_s,
                          u"لم نتمكن من قراءة سكربت الدخول للبروفايل"_s + part + u" — تأكد أنه يدير المدة"_s, true);
        }
        return decide(ExpiryEnforcer::none, neverEnds,
                      u"البروفايل"_s + part +
                          u" بلا سكربت on-login، والتطبيق لا يرسل حد وقت في هذه الطريقة — لن ينتهي الكارت. اختر \"استخدام فعلي\" أو \"متواصل من أول دخول\"، أو ثبّت سكربت دخول للبروفايل"_s);
    }
    case CardTimeMode::Continuous:
        break;
    }
    return continuous(unverified, format, profile, v, facts);
}

} // namespace tavix::batch
