#include "infrastructure/mikrotik/scripts/vuvazuv_setup.h"

#include "core/utils/formatters.h"
#include "core/utils/shared_task.h"
#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/mikrotik_client.h"
#include "infrastructure/mikrotik/scripts/router_os_snippets.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_scripts.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

namespace {

const QStringList &everyMinuteIntervals() {
    static const QStringList values{u"1m"_s, u"00:01:00"_s, u"60s"_s, u"1m0s"_s};
    return values;
}

std::optional<qsizetype> primaryIndex(const QList<VuvazuvCounter> &counters) {
    if (counters.isEmpty()) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < counters.size(); ++i) {
        const auto &s = counters[i].scheduler;
        if (!s.disabled && s.name != VuvazuvScripts::timeCounterName &&
            s.name != VuvazuvScripts::dataCounterName) {
            return i;
        }
    }
    for (qsizetype i = 0; i < counters.size(); ++i) {
        if (!counters[i].scheduler.disabled) {
            return i;
        }
    }
    return 0;
}

std::optional<VuvazuvCounter> primaryOf(const QList<VuvazuvCounter> &counters) {
    const auto index = primaryIndex(counters);
    return index ? std::optional<VuvazuvCounter>(counters[*index]) : std::nullopt;
}

QList<VuvazuvCounter> extrasOf(const QList<VuvazuvCounter> &counters) {
    QList<VuvazuvCounter> out;
    const auto index = primaryIndex(counters);
    for (qsizetype i = 0; i < counters.size(); ++i) {
        if (i != index && !counters[i].scheduler.disabled) {
            out << counters[i];
        }
    }
    return out;
}

QString quoted(const QString &name) {
    return u'"' + name + u'"';
}

// One counter of the repair: what the user reads and what the router gets.
struct CounterRole {
    QString label;
    QString name;
    QString comment;
    const QString &script;
    bool timeCounter;
};

// One repair run of a router client, shared by the calls that arrive while it runs.
struct ApplyRun {
    QStringList steps;
    QList<VuvazuvSetup::StepListener> listeners;
    std::optional<SharedTask<QStringList>> task;

    void report(const QString &step) {
        steps << step;
        const auto current = listeners;
        for (const auto &listener : current) {
            if (listener) {
                listener(step);
            }
        }
    }
};

QHash<const MikroTikClient *, std::shared_ptr<ApplyRun>> &runningApplies() {
    static QHash<const MikroTikClient *, std::shared_ptr<ApplyRun>> runs;
    return runs;
}

} // namespace

bool VuvazuvCounter::current() const {
    return VuvazuvScripts::isCurrent(code);
}

bool VuvazuvCounter::everyMinute() const {
    return everyMinuteIntervals().contains(scheduler.interval.trimmed());
}

std::optional<VuvazuvCounter> VuvazuvAudit::timeCounter() const {
    return primaryOf(timeCounters);
}

std::optional<VuvazuvCounter> VuvazuvAudit::dataCounter() const {
    return primaryOf(dataCounters);
}

QList<VuvazuvCounter> VuvazuvAudit::duplicates() const {
    return extrasOf(timeCounters) + extrasOf(dataCounters);
}

bool VuvazuvAudit::timeOk() const {
    const auto primary = timeCounter();
    return primary && !primary->scheduler.disabled && primary->current() && primary->everyMinute();
}

bool VuvazuvAudit::dataOk() const {
    const auto primary = dataCounter();
    return primary && !primary->scheduler.disabled && primary->current();
}

bool VuvazuvAudit::loginOk(const QString &profile) const {
    return std::any_of(logins.cbegin(), logins.cend(), [&](const auto &entry) {
        return entry.first == profile && entry.second == VuvazuvLoginState::ok;
    });
}

QStringList VuvazuvAudit::profilesToFix() const {
    QStringList out;
    for (const auto &[profile, state] : logins) {
        if (state != VuvazuvLoginState::ok) {
            out << profile;
        }
    }
    return out;
}

QStringList VuvazuvAudit::conflicts() const {
    QStringList out = appScripts;
    for (const QString &name : appSchedulers) {
        if (!out.contains(name)) {
            out << name;
        }
    }
    return out;
}

int VuvazuvAudit::sharedUsersOf(const QString &profile) const {
    for (const auto &[name, shared] : sharedUsers) {
        if (name == profile) {
            return shared;
        }
    }
    return 1;
}

QStringList VuvazuvAudit::problems() const {
    QStringList out;
    auto counterProblem = [&](const std::optional<VuvazuvCounter> &primary, bool ok, const QString &missing,
                              const QString &label) {
        if (!primary) {
            out << missing;
        } else if (!ok) {
            out << label + primary->scheduler.name + u") "_s +
                       (primary->scheduler.disabled ? u"معطّل"_s : u"يحتاج إصلاحاً"_s);
        }
    };
    counterProblem(timeCounter(), timeOk(), u"عدّاد الزمن غير موجود"_s, u"عدّاد الزمن ("_s);
    counterProblem(dataCounter(), dataOk(), u"عدّاد البيانات غير موجود"_s, u"عدّاد البيانات ("_s);
    for (const auto &duplicate : duplicates()) {
        out << u"عدّاد مكرر: "_s + duplicate.scheduler.name;
    }
    for (const auto &[profile, state] : logins) {
        switch (state) {
        case VuvazuvLoginState::ok:
            break;
        case VuvazuvLoginState::missing:
            out << u"البروفايل "_s + quoted(profile) + u" بلا سكربت دخول"_s;
            break;
        case VuvazuvLoginState::outdated:
            out << u"سكربت دخول البروفايل "_s + quoted(profile) + u" يحتاج تصحيحاً"_s;
            break;
        case VuvazuvLoginState::foreign:
            out << u"البروفايل "_s + quoted(profile) + u" ينقصه ختم VuvaZuv"_s;
            break;
        }
    }
    const QStringList old = conflicts();
    if (!old.isEmpty()) {
        out << u"سكربتات عدّاد التطبيق القديم ("_s + old.join(u"، "_s) + u") تتعارض مع VuvaZuv"_s;
    }
    if (!legacyCards.isEmpty()) {
        out << QString::number(legacyCards.size()) + u" كرت بالصيغة القديمة (ZQV) يحتاج تحويلاً"_s;
    }
    return out;
}

VuvazuvSetup::VuvazuvSetup(std::shared_ptr<MikroTikClient> client, Clock now)
    : m_client(std::move(client))
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTime(); })) {}

VuvazuvLoginState VuvazuvSetup::loginState(const QString &onLogin) {
    const QString text = VuvazuvScripts::normalizeLineEnds(onLogin).trimmed();
    if (text.isEmpty()) {
        return VuvazuvLoginState::missing;
    }
    if (text.contains(VuvazuvScripts::onLogin().trimmed())) {
        return VuvazuvLoginState::ok;
    }
    if (RouterOsSnippets::parseHeader(text, RouterOsSnippets::vuvazuvLoginName)) {
        return VuvazuvLoginState::outdated;
    }
    const QString lower = text.toLower();
    const QString marker = VuvazuvMarkers::markerEmail.toLower();
    const QString localPart = marker.left(marker.indexOf(u'@'));
    if ((!localPart.isEmpty() && lower.contains(localPart)) ||
        lower.contains(VuvazuvMarkers::fixedMarkerDomain.toLower())) {
        return VuvazuvLoginState::outdated;
    }
    return VuvazuvLoginState::foreign;
}

std::optional<QString> VuvazuvSetup::scriptRunBy(const QString &onEvent) {
    static const QRegularExpression run(u"/?system\\s+script\\s+run\\s+\"?([^\\s\";]+)\"?"_s);
    static const QRegularExpression bare(u"^[A-Za-z0-9_.-]+$"_s);
    const auto m = run.match(onEvent);
    if (m.hasMatch()) {
        return m.captured(1);
    }
    const QString trimmed = onEvent.trimmed();
    if (bare.match(trimmed).hasMatch()) {
        return trimmed;
    }
    return std::nullopt;
}

QCoro::Task<VuvazuvAudit> VuvazuvSetup::audit(bool users) {
    VuvazuvAudit result;
    const QList<RouterSchedulerInfo> schedulers = co_await m_client->listSchedulers();

    QStringList scriptNames;
    QList<std::optional<QString>> runs;
    for (const auto &s : schedulers) {
        runs << scriptRunBy(s.onEvent);
        if (runs.last() && !scriptNames.contains(*runs.last())) {
            scriptNames << *runs.last();
        }
    }
    QHash<QString, QString> sources;
    try {
        const QList<RouterScriptInfo> scripts = co_await m_client->getScripts(scriptNames);
        for (const auto &script : scripts) {
            sources.insert(script.name, script.source);
        }
    } catch (...) {
        // A counter whose script cannot be read is judged by its on-event.
    }

    for (qsizetype i = 0; i < schedulers.size(); ++i) {
        const RouterSchedulerInfo &s = schedulers[i];
        if (appSchedulerNames.contains(s.name)) {
            continue;
        }
        VuvazuvCounter counter{s, s.onEvent, std::nullopt};
        if (runs[i] && sources.contains(*runs[i])) {
            counter.code = sources.value(*runs[i]);
            counter.scriptName = *runs[i];
        }
        const QString lower = counter.code.toLower();
        if (VuvazuvScripts::isTimeCounter(counter.code)) {
            result.timeCounters << counter;
        } else if (counter.code.contains(u"fisnihed giga"_s) ||
                   (lower.contains(u"vuvazuv"_s) && lower.contains(u"limit-bytes-total"_s) &&
                    lower.contains(u"disabled=yes"_s))) {
            result.dataCounters << counter;
        }
    }

    const QList<HotspotProfileInfo> profiles = co_await m_client->getHotspotProfileInfos();
    for (const auto &profile : profiles) {
        result.logins.append({profile.name, loginState(profile.onLogin)});
        const qint64 shared = profile.sharedUsers.value_or(1);
        result.sharedUsers.append(
            {profile.name, shared >= 2 ? static_cast<int>(std::min<qint64>(shared, 1 << 30)) : 1});
    }

    const QList<RouterScriptInfo> appScripts = co_await m_client->getScripts(appScriptNames);
    for (const QString &name : appScriptNames) {
        if (std::any_of(appScripts.cbegin(), appScripts.cend(),
                        [&](const auto &s) { return s.name == name; })) {
            result.appScripts << name;
        }
    }
    for (const QString &name : appSchedulerNames) {
        if (std::any_of(schedulers.cbegin(), schedulers.cend(),
                        [&](const auto &s) { return s.name == name; })) {
            result.appSchedulers << name;
        }
    }

    if (users) {
        const QList<RouterHotspotUser> all = co_await m_client->listHotspotUsers();
        for (const auto &user : all) {
            if (user.disabled || !user.id || user.id->isEmpty()) {
                continue;
            }
            if (ValidityMarkers::parse(user.comment, ValidityMarkers::validityKey) ||
                ValidityMarkers::parse(user.comment, ValidityMarkers::expiryKey)) {
                result.legacyCards << user;
            }
        }
    }
    co_return result;
}

QCoro::Task<QStringList> VuvazuvSetup::apply(StepListener onStep, bool users) {
    auto &runs = runningApplies();
    const MikroTikClient *key = m_client.get();
    std::shared_ptr<ApplyRun> run = runs.value(key);
    if (run) {
        for (const QString &step : run->steps) {
            if (onStep) {
                onStep(step);
            }
        }
        run->listeners << onStep;
        QStringList shared = co_await run->task->get();
        co_return shared;
    }
    run = std::make_shared<ApplyRun>();
    run->listeners << onStep;
    std::weak_ptr<ApplyRun> weak = run;
    VuvazuvSetup self = *this;
    run->task.emplace([self, users, weak, key]() mutable -> QCoro::Task<QStringList> {
        auto report = [weak](const QString &step) {
            if (auto alive = weak.lock()) {
                alive->report(step);
            }
        };
        try {
            QStringList steps = co_await self.applyNow(users, report);
            runningApplies().remove(key);
            co_return steps;
        } catch (...) {
            runningApplies().remove(key);
            throw;
        }
    });
    runs.insert(key, run);
    QStringList steps = co_await run->task->get();
    co_return steps;
}

QCoro::Task<QStringList> VuvazuvSetup::applyNow(bool users, StepListener report) {
    QStringList steps;
    auto step = [&](const QString &text) {
        steps << text;
        report(text);
    };
    const VuvazuvAudit found = co_await audit(users);
    MikroTikClient &client = *m_client;

    // 1. The application's own engine, which would fight the VuvaZuv counters.
    for (const QString &name : found.appSchedulers) {
        co_await client.removeScheduler(name);
    }
    for (const QString &name : found.appScripts) {
        co_await client.removeScript(name);
    }
    const QStringList removed = found.conflicts();
    if (!removed.isEmpty()) {
        step(u"حُذفت سكربتات عدّاد التطبيق القديم ("_s + removed.join(u"، "_s) + u')');
    }

    // 2. The two counters.
    const CounterRole roles[] = {
        {u"عدّاد الزمن"_s, VuvazuvScripts::timeCounterName, VuvazuvScripts::timeCounterComment,
         VuvazuvScripts::timeCounter(), true},
        {u"عدّاد البيانات"_s, VuvazuvScripts::dataCounterName, VuvazuvScripts::dataCounterComment,
         VuvazuvScripts::dataCounter(), false},
    };
    for (const CounterRole &role : roles) {
        const std::optional<VuvazuvCounter> primary =
            role.timeCounter ? found.timeCounter() : found.dataCounter();
        if (!primary) {
            RouterSchedulerSpec spec{role.name, role.script, u"1m"_s, VuvazuvScripts::policy, role.comment};
            co_await client.putScheduler(spec);
            step(u"أُضيف "_s + role.label + u" ("_s + role.name + u')');
            continue;
        }
        const RouterSchedulerInfo &s = primary->scheduler;
        const bool current = primary->current();
        const bool minuteOk = !role.timeCounter || primary->everyMinute();
        if (current && !s.disabled && minuteOk) {
            continue;
        }
        const QString interval = (s.interval.trimmed().isEmpty() || !minuteOk) ? u"1m"_s : s.interval;
        QString onEvent = s.onEvent;
        if (primary->scriptName) {
            if (!current) {
                RouterScriptSpec script{*primary->scriptName, role.script, VuvazuvScripts::policy,
                                        role.comment};
                co_await client.putScript(script);
            }
        } else if (!current) {
            onEvent = role.script;
        }
        RouterSchedulerSpec spec{s.name, onEvent, interval, VuvazuvScripts::policy, role.comment};
        co_await client.putScheduler(spec);
        step((current ? u"فُعّل "_s : u"أُصلح "_s) + role.label + u" ("_s + s.name + u')');
    }

    // 3. Counters beyond the primaries would count twice.
    for (const auto &duplicate : found.duplicates()) {
        co_await client.setSchedulerDisabled(duplicate.scheduler.name, true);
        step(u"عُطّل العدّاد المكرر "_s + duplicate.scheduler.name);
    }

    // 4. The first-login stamp in every profile, before any script of the profile's owner.
    for (const auto &[profile, state] : found.logins) {
        if (state == VuvazuvLoginState::ok) {
            continue;
        }
        HotspotProfileSpec spec;
        spec.name = profile;
        spec.onLoginOnly = true;
        if (state == VuvazuvLoginState::missing) {
            spec.onLogin = VuvazuvScripts::onLogin();
            co_await client.updateHotspotProfile(profile, spec);
            step(u"أُضيف سكربت الدخول للبروفايل "_s + profile);
            continue;
        }
        const QList<HotspotProfileInfo> now = co_await client.getHotspotProfileInfos();
        QString currentOnLogin;
        for (const auto &info : now) {
            if (info.name == profile) {
                currentOnLogin = info.onLogin;
                break;
            }
        }
        const QString owner = VuvazuvScripts::ownerPart(currentOnLogin);
        spec.onLogin =
            owner.isEmpty() ? VuvazuvScripts::onLogin() : VuvazuvScripts::onLogin() + u'\n' + owner;
        co_await client.updateHotspotProfile(profile, spec);
        step(owner.isEmpty() ? u"صُحّح سكربت الدخول في البروفايل "_s + profile
                             : u"أُضيف ختم VuvaZuv قبل سكربت البروفايل "_s + profile + u" (سكربته باقٍ)"_s);
    }

    // 5. Cards in the application's older marker format become VuvaZuv cards.
    if (!found.legacyCards.isEmpty()) {
        const QDateTime now = m_now();
        const qint64 nowSecs = now.toSecsSinceEpoch();
        constexpr qint64 maxMinutes = 1073741824;
        for (const RouterHotspotUser &card : found.legacyCards) {
            const std::optional<qint64> expiry =
                ValidityMarkers::parse(card.comment, ValidityMarkers::expiryKey);
            const qint64 uptime = parseRouterOsDuration(card.uptime).count();
            const bool started = expiry.has_value() || uptime > 0;
            const qint64 leftSecs =
                expiry ? *expiry - nowSecs
                       : ValidityMarkers::parse(card.comment, ValidityMarkers::validityKey).value_or(0) -
                             (started ? uptime : 0);
            const qint64 minutes = std::clamp<qint64>(
                static_cast<qint64>(std::ceil(static_cast<double>(leftSecs) / 60.0)), 0, maxMinutes);
            const QString minutesText = QString::number(minutes);
            HotspotUserUpdate update;
            update.comment = minutesText;
            update.email =
                started ? VuvazuvScripts::stamp(now, card.name, minutesText) : VuvazuvMarkers::markerEmail;
            const bool hasLimit = card.limitUptime && parseRouterOsDuration(*card.limitUptime).count() > 0;
            const qint64 limit = (started ? uptime : 0) + minutes * 60 * found.sharedUsersOf(card.profile);
            if (!hasLimit && limit > 0) {
                update.limitUptime = toRouterOsDuration(std::chrono::seconds(limit));
            }
            co_await client.updateHotspotUser(*card.id, update);
        }
        step(u"حُوّل "_s + QString::number(found.legacyCards.size()) + u" كرت من الصيغة القديمة إلى VuvaZuv"_s);
    }
    co_return steps;
}

} // namespace tavix::mikrotik
