#include "features/router_scripts/screen/expiry_diagnostics.h"

#include "core/utils/app_clock.h"
#include "core/utils/formatters.h"
#include "features/hotspot_users/hotspot_user_view.h"
#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/mikrotik_client.h"
#include "infrastructure/mikrotik/router_text.h"
#include "infrastructure/mikrotik/scripts/router_os_snippets.h"
#include "infrastructure/mikrotik/validity_engine.h"

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tavix::router_scripts {

namespace {

const QChar bullet(0x2022);

const QString profileValidityScript = u"tavix-profile-validity"_s;
const QString dataGuardScript = u"tavix-data-guard"_s;
const QString loginScript = u"tavix-vuvazuv-login"_s;

// A name ends where a character that cannot continue a word stands (a masked name continues).
bool continuesWord(QChar c) { return c.isLetterOrNumber() || c == bullet; }

QString oneLine(QString text) {
    text.replace(u"\r\n"_s, u" ⏎ "_s);
    text.replace(u'\n', u" ⏎ "_s);
    return text;
}

} // namespace

ExpiryDiagnostics::ExpiryDiagnostics(std::shared_ptr<mikrotik::MikroTikClient> client,
                                     std::shared_ptr<AppClock> clock)
    : m_client(std::move(client))
    , m_clock(std::move(clock)) {}

QString ExpiryDiagnostics::mask(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.size() < 5) {
        return QString(trimmed.size(), bullet);
    }
    return trimmed.left(2) + QString(trimmed.size() - 4, bullet) + trimmed.right(2);
}

QString ExpiryDiagnostics::shorten(const QString &text, int limit) {
    return text.size() > limit ? text.left(limit) + u'…' : text;
}

QString ExpiryDiagnostics::dur(std::chrono::milliseconds drift) {
    const QString direction = drift < 0ms ? u"متأخر"_s : u"متقدّم"_s;
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(drift < 0ms ? -drift : drift).count();
    const qint64 minutes = seconds / 60;
    const qint64 hours = seconds / 3600;
    if (hours >= 48) {
        return QString::number(seconds / 86400) + u" يوم ("_s + direction + u')';
    }
    if (hours >= 1) {
        return QString::number(hours) + u" ساعة و"_s + QString::number(minutes % 60) + u" دقيقة ("_s +
               direction + u')';
    }
    if (minutes >= 1) {
        return QString::number(minutes) + u" دقيقة ("_s + direction + u')';
    }
    return QString::number(seconds) + u" ثانية"_s;
}

QString ExpiryDiagnostics::maskNames(const QString &text, const QStringList &names) {
    return applyMasks(text, prepare(names));
}

ExpiryDiagnostics::NameMasks ExpiryDiagnostics::prepare(const QStringList &names) {
    NameMasks masks;
    for (const QString &name : names) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty()) {
            continue;
        }
        if (std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isLetterOrNumber(); })) {
            masks.plain.insert(trimmed);
        } else {
            masks.other << trimmed;
        }
    }
    masks.other.removeDuplicates();
    std::stable_sort(masks.other.begin(), masks.other.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return masks;
}

QString ExpiryDiagnostics::applyMasks(const QString &text, const NameMasks &masks) {
    QString out = text;
    for (const QString &name : masks.other) {
        qsizetype from = 0;
        while ((from = out.indexOf(name, from)) >= 0) {
            const qsizetype end = from + name.size();
            const bool startsWord = from == 0 || !continuesWord(out.at(from - 1));
            const bool endsWord = end == out.size() || !continuesWord(out.at(end));
            if (startsWord && endsWord) {
                const QString masked = mask(name);
                out.replace(from, name.size(), masked);
                from += masked.size();
            } else {
                from = end;
            }
        }
    }
    if (masks.plain.isEmpty()) {
        return out;
    }
    // Word by word: a whole word that is a name is masked.
    QString result;
    result.reserve(out.size());
    qsizetype i = 0;
    while (i < out.size()) {
        if (!continuesWord(out.at(i))) {
            result += out.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < out.size() && continuesWord(out.at(end))) {
            ++end;
        }
        const QString word = out.mid(i, end - i);
        result += masks.plain.contains(word) ? mask(word) : word;
        i = end;
    }
    return result;
}

QCoro::Task<QString> ExpiryDiagnostics::build(std::optional<hotspot::HotspotUsersSnapshot> snapshot) {
    const QDateTime now = m_clock->now();
    if (!snapshot) {
        const QStringList none;
        QString text = co_await reportAt(now, std::nullopt, none);
        co_return text;
    }
    QStringList names;
    names.reserve(snapshot->users().size());
    for (const hotspot::HotspotUserView &view : snapshot->users()) {
        names << view.user().name;
    }
    const QString cards = usersSection(*snapshot, now, prepare(names));
    QString text = co_await reportAt(now, cards, names);
    co_return text;
}

QString ExpiryDiagnostics::usersSection(const hotspot::HotspotUsersSnapshot &snapshot, const QDateTime &now,
                                        const NameMasks &masks) {
    const QList<hotspot::HotspotUserView> &all = snapshot.users();
    QList<const hotspot::HotspotUserView *> enabled;
    int online = 0;
    for (const hotspot::HotspotUserView &view : all) {
        if (!view.user().disabled) {
            enabled << &view;
        }
        if (view.session()) {
            ++online;
        }
    }
    using Test = std::function<bool(const hotspot::HotspotUserView &)>;
    const auto listOf = [&](const QString &title, int shown, const Test &test) {
        int count = 0;
        QString bullets;
        for (const hotspot::HotspotUserView *view : enabled) {
            if (test(*view)) {
                if (count < shown) {
                    bullets += u"   • "_s + userLine(*view, masks) + u'\n';
                }
                ++count;
            }
        }
        return (count > 0 ? u"⚠ "_s : u"✓ "_s) + title + QString::number(count) + u'\n' + bullets;
    };

    QString text = u"## الكروت (قراءة "_s + fmtDateTime(snapshot.readAt()) + u")\n"_s;
    text += u"المجموع "_s + QString::number(all.size()) + u" — مفعّل "_s + QString::number(enabled.size()) +
            u" — معطّل "_s + QString::number(all.size() - enabled.size()) + u" — متصل الآن "_s +
            QString::number(online) + u'\n';
    text += listOf(u"مفعّلة وكان يجب أن تنتهي: "_s, 15, [&now](const hotspot::HotspotUserView &v) {
        return v.validityExpiredAt(now) || v.quotaExhausted();
    });
    text += listOf(u"ZQV بلا ZQE رغم أنها استُخدمت (المحرك لم يختمها): "_s, 5, [](const hotspot::HotspotUserView &v) {
        return v.validitySeconds() && !v.validityExpiresAt() && v.uptime() > std::chrono::seconds(0);
    });
    text += listOf(u"مختومة VuvaZuv لكن تعليقها ليس دقائق (العدّاد القديم لا يفهمها): "_s, 5,
                   [](const hotspot::HotspotUserView &v) {
                       return mikrotik::VuvazuvMarkers::isStamp(v.user().email.trimmed().toLower()) &&
                              !v.vuvazuvMinutes();
                   });
    text += listOf(u"بلا أي حدّ زمني (لا ZQV ولا دقائق ولا limit-uptime): "_s, 5, [](const hotspot::HotspotUserView &v) {
        return !v.validitySeconds() && !v.vuvazuvMinutes() && !v.limitUptime() && !v.session();
    });
    text += u'\n';
    return text;
}

QString ExpiryDiagnostics::userLine(const hotspot::HotspotUserView &view, const NameMasks &masks) {
    const mikrotik::RouterHotspotUser &user = view.user();
    const QString name = user.name.trimmed();
    const QString masked = mask(name);
    const auto hidden = [&](QString text) {
        if (!name.isEmpty()) {
            text.replace(name, masked);
        }
        return shorten(applyMasks(text, masks), 60);
    };
    QString line = masked + u" | profile="_s + user.profile;
    line += u" | comment=\""_s + hidden(user.comment) + u'"';
    line += u" | email=\""_s + hidden(user.email) + u'"';
    line += u" | uptime="_s + user.uptime;
    if (user.limitUptime) {
        line += u" | limit-uptime="_s + *user.limitUptime;
    }
    std::optional<QDateTime> expiry = user.validityExpiresAt();
    if (!expiry) {
        expiry = view.vuvazuvExpiresAt();
    }
    if (expiry) {
        line += u" | ينتهي "_s + fmtDateTime(*expiry);
    }
    if (user.disabled) {
        line += u" | معطّل"_s;
    }
    return line;
}

QCoro::Task<QString> ExpiryDiagnostics::report(std::optional<QString> cardsSection, QStringList names) {
    return reportAt(m_clock->now(), std::move(cardsSection), std::move(names));
}

QCoro::Task<QString> ExpiryDiagnostics::reportAt(QDateTime now, std::optional<QString> cardsSection,
                                                 QStringList names) {
    const NameMasks masks = prepare(names);
    QString text = u"تقرير تشخيص فصل الكروت — Tavix Pro \n"_s;
    text += u"وقت الجهاز: "_s + fmtDateTime(now) + u"\n\n"_s;

    QString part = co_await section(u"الراوتر"_s, routerLines());
    text += part;
    part = co_await section(u"ساعة الراوتر"_s, clockLines(now));
    text += part;
    part = co_await section(u"محرك الصلاحية tavix-validity"_s, engineLines());
    text += part;
    part = co_await section(u"تجربة تشغيل tavix-validity الآن"_s, trialRunLines());
    text += part;
    part = co_await section(u"سكربتات tavix الأخرى"_s, otherScriptLines());
    text += part;
    part = co_await section(u"كل مجدولات الراوتر"_s, schedulerLines(masks));
    text += part;
    part = co_await section(u"البروفايلات وسكربت الدخول (on-login)"_s, profileLines(masks));
    text += part;
    if (cardsSection) {
        text += *cardsSection;
    } else {
        text += u"## الكروت\nلم تُقرأ قائمة المستخدمين (افتح شاشة مستخدمي الراوتر أولاً).\n\n"_s;
    }
    part = co_await section(u"آخر سطور السجل (script/scheduler/tavix)"_s, logLines(masks));
    text += part;
    co_return text;
}

QCoro::Task<QString> ExpiryDiagnostics::section(QString title, QCoro::Task<QStringList> reader) {
    QString text = u"## "_s + title + u'\n';
    try {
        const QStringList lines = co_await std::move(reader);
        for (const QString &line : lines) {
            text += line + u'\n';
        }
    } catch (...) {
        text += u"⚠ تعذّرت القراءة: "_s + mikrotik::routerErrorText(std::current_exception()) + u'\n';
    }
    text += u'\n';
    co_return text;
}

QCoro::Task<QStringList> ExpiryDiagnostics::routerLines() {
    const QString identity = co_await m_client->getSystemIdentity();
    const mikrotik::RouterResource resource = co_await m_client->getSystemResource();
    QStringList lines{u"الاسم: "_s + identity,
                      u"RouterOS "_s + resource.version + u" — "_s + resource.boardName + u" — uptime "_s +
                          resource.uptime,
                      u"الاتصال: "_s + m_client->displayName()};
    co_return lines;
}

QCoro::Task<QStringList> ExpiryDiagnostics::clockLines(QDateTime now) {
    const mikrotik::RouterClock clock = co_await m_client->getSystemClock();
    QStringList lines;
    lines << u"الراوتر: "_s + clock.label() +
                 (clock.timeZoneName.isEmpty() ? QString() : u" ["_s + clock.timeZoneName + u']');
    if (const auto drift = clock.driftFrom(now)) {
        const bool wrong = *drift > 600s || *drift < -600s;
        lines << (wrong ? u"⚠"_s : u"✓"_s) + u" الفرق عن ساعة الجهاز: "_s + dur(*drift);
    } else {
        lines << u"⚠ صيغة غير مفهومة"_s;
    }
    const auto gap = clock.zoneGapFrom(now);
    if (!gap) {
        lines << u"المنطقة الزمنية: غير معروفة"_s;
    } else if (*gap != 0) {
        lines << u"⚠ المنطقة الزمنية تختلف عن الجهاز بـ"_s + QString::number(double(*gap) / 3600.0, 'f', 1) +
                     u" ساعة (اضبط System ▸ Clock ▸ Time Zone Name)"_s;
    } else {
        lines << u"✓ المنطقة الزمنية تطابق الجهاز"_s;
    }
    QString ntp = u"غير معروف"_s;
    if (clock.ntpEnabled) {
        ntp = *clock.ntpEnabled ? u"مفعّل"_s
                                : u"⚠ معطّل — بعد كل إعادة تشغيل بلا NTP يرجع التاريخ سنوات فلا ينتهي كرت"_s;
    }
    lines << u"NTP client: "_s + ntp;
    co_return lines;
}

QCoro::Task<QStringList> ExpiryDiagnostics::engineLines() {
    const mikrotik::ValidityEngineStatus status = co_await m_client->getValidityEngineStatus();
    const bool sound = status.scriptPresent && status.installedVersion == mikrotik::ValidityEngine::version &&
                       status.scriptPolicySufficient && status.schedulerPresent && status.schedulerEnabled &&
                       status.schedulerMatches;
    QStringList lines;
    lines << (sound ? u"✓ "_s : u"⚠ "_s) + status.label();
    QString script = u"غير موجود"_s;
    if (status.scriptPresent) {
        script = u"موجود v"_s + (status.installedVersion ? QString::number(*status.installedVersion) : u"?"_s) +
                 u" (المطلوب v"_s + QString::number(status.requiredVersion) + u')';
        if (!status.scriptPolicySufficient) {
            script += u" — ⚠ صلاحيات ناقصة"_s;
        }
    }
    lines << u"السكربت: "_s + script;
    QString scheduler = u"يعمل كل دقيقة"_s;
    if (!status.schedulerPresent) {
        scheduler = u"غير موجود"_s;
    } else if (!status.schedulerEnabled) {
        scheduler = u"⚠ معطّل"_s;
    } else if (!status.schedulerMatches) {
        scheduler = u"⚠ إعداد غير مطابق"_s;
    }
    lines << u"المجدول: "_s + scheduler;
    co_return lines;
}

QCoro::Task<QStringList> ExpiryDiagnostics::trialRunLines() {
    QString line = u"✓ عمل بلا خطأ من الراوتر"_s;
    try {
        co_await m_client->runScript(mikrotik::ValidityEngine::name);
    } catch (const mikrotik::MikroTikException &e) {
        line = u"⚠ فشل: "_s + e.details().value_or(e.message());
    }
    co_return QStringList{line};
}

QCoro::Task<QStringList> ExpiryDiagnostics::otherScriptLines() {
    const QStringList scriptNames{profileValidityScript, dataGuardScript};
    const QList<mikrotik::RouterScriptInfo> scripts = co_await m_client->getScripts(scriptNames);
    const QStringList schedulerNames{dataGuardScript};
    const QList<mikrotik::RouterSchedulerInfo> schedulers = co_await m_client->getSchedulers(schedulerNames);
    auto scriptNamed = [&scripts](const QString &name) -> const mikrotik::RouterScriptInfo * {
        auto it = std::find_if(scripts.begin(), scripts.end(), [&](const auto &s) { return s.name == name; });
        return it == scripts.end() ? nullptr : &*it;
    };
    QString profile = u"غير موجود"_s;
    if (const mikrotik::RouterScriptInfo *script = scriptNamed(profileValidityScript)) {
        const auto header = mikrotik::RouterOsSnippets::parseHeader(script->source, profileValidityScript);
        profile = u"موجود (v"_s + (header ? QString::number(header->version) : u"?"_s) + u") — مصدر الصلاحية: "_s +
                  (script->source.contains(u"tavixPvSrc \"comment\""_s) ? u"التعليق (الدقائق)"_s
                                                                       : u"جدول البروفايلات"_s);
    }
    QString guard = scriptNamed(dataGuardScript) ? u"موجود"_s : u"غير موجود"_s;
    auto scheduler = std::find_if(schedulers.begin(), schedulers.end(),
                                  [](const auto &s) { return s.name == dataGuardScript; });
    if (scheduler != schedulers.end()) {
        guard += u" — مجدول "_s + (scheduler->disabled ? u"معطّل"_s : u"كل "_s + scheduler->interval);
    }
    co_return QStringList{profileValidityScript + u": "_s + profile, dataGuardScript + u": "_s + guard};
}

QCoro::Task<QStringList> ExpiryDiagnostics::schedulerLines(NameMasks masks) {
    const QList<mikrotik::RouterSchedulerInfo> schedulers = co_await m_client->listSchedulers();
    QStringList lines;
    for (const mikrotik::RouterSchedulerInfo &s : schedulers) {
        lines << (s.disabled ? u"⏸"_s : u"▶"_s) + u' ' + applyMasks(s.name, masks) + u" — كل "_s + s.interval +
                     u" — "_s + shorten(applyMasks(s.onEvent, masks), 70);
    }
    if (lines.isEmpty()) {
        lines << u"لا مجدولات"_s;
    }
    co_return lines;
}

QCoro::Task<QStringList> ExpiryDiagnostics::profileLines(NameMasks masks) {
    const QList<mikrotik::HotspotProfileInfo> profiles = co_await m_client->getHotspotProfileInfos();
    QStringList lines;
    for (const mikrotik::HotspotProfileInfo &p : profiles) {
        QString script;
        if (p.onLogin.trimmed().isEmpty()) {
            script = u"بلا سكربت دخول"_s;
        } else if (mikrotik::RouterOsSnippets::parseHeader(p.onLogin, loginScript)) {
            script = u"tavix-vuvazuv-login (ختم أول دخول)"_s;
        } else {
            script = u"سكربت مخصص: "_s + shorten(applyMasks(oneLine(p.onLogin), masks), 90);
        }
        lines << p.name + u": "_s + script;
    }
    co_return lines;
}

QCoro::Task<QStringList> ExpiryDiagnostics::logLines(NameMasks masks) {
    const QStringList keywords{u"tavix"_s, u"script"_s, u"scheduler"_s};
    const QList<mikrotik::RouterLogEntry> entries = co_await m_client->getLogs(keywords, 25);
    QStringList lines;
    for (const mikrotik::RouterLogEntry &e : entries) {
        lines << e.time + u" ["_s + e.topics + u"] "_s + shorten(applyMasks(e.message, masks), 120);
    }
    if (lines.isEmpty()) {
        lines << u"لا شيء"_s;
    }
    co_return lines;
}

std::shared_ptr<ExpiryDiagnostics> buildExpiryDiagnostics(state::Ref &ref) {
    return std::make_shared<ExpiryDiagnostics>(ref.watch(mikrotik::mikrotikClientProvider),
                                               ref.watch(appClockProvider));
}

} // namespace tavix::router_scripts
