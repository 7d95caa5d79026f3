/*
 * Describes and checks the continuous validity engine on a router: the script and scheduler specs
 * to install, plus a watchdog scheduled every five minutes, parsers for a script's version header
 * and for RouterOS versions, checks of scheduler settings and script policy, and mapping of
 * install failures to Arabic messages. ValidityEngineStatus folds these checks into a ready flag
 * and a status label.
 */
#include "infrastructure/mikrotik/validity_engine.h"

#include "infrastructure/mikrotik/router_text.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

bool ValidityEngineStatus::ready() const {
    // installedVersion is optional, so the comparison is false when no version header was read.
    return scriptPresent && installedVersion == requiredVersion && scriptPolicySufficient &&
           schedulerPresent && schedulerEnabled && schedulerMatches;
}

QString ValidityEngineStatus::label() const {
    if (!scriptPresent && !schedulerPresent) {
        return u"غير مثبّت"_s;
    }
    if (ready()) {
        return u"مثبّت ويعمل (v"_s + QString::number(*installedVersion) + u')';
    }
    // Reached only when not ready; an older header names both versions, while a missing or newer
    // one falls through.
    if (scriptPresent && installedVersion && *installedVersion < requiredVersion) {
        return u"يحتاج تحديث (v"_s + QString::number(*installedVersion) + u" ← v"_s +
               QString::number(requiredVersion) + u')';
    }
    // With no scheduler, or an enabled one, the trouble lies elsewhere; only a present but
    // disabled scheduler gets its own label.
    if (!schedulerPresent || schedulerEnabled) {
        return u"يحتاج تحديث"_s;
    }
    return u"المجدول معطّل — يحتاج تحديث"_s;
}

RouterScriptSpec ValidityEngine::scriptSpec() {
    return RouterScriptSpec{name, scriptSource(), policy, comment};
}

RouterSchedulerSpec ValidityEngine::schedulerSpec() {
    return RouterSchedulerSpec{name, onEvent, interval, policy, comment};
}

RouterScriptSpec ValidityEngine::watchdogScriptSpec() {
    return RouterScriptSpec{watchdogName, watchdogSource(), policy, watchdogComment};
}

RouterSchedulerSpec ValidityEngine::watchdogSchedulerSpec() {
    return RouterSchedulerSpec{watchdogName, u"/system script run "_s + watchdogName, u"5m"_s, policy,
                               watchdogComment};
}

std::optional<int> ValidityEngine::parseVersion(const QString &source) {
    // Matches a header such as "# tavix-validity v3" anywhere in the source, giving 3; a number
    // too large for int fails toInt and gives none.
    static const QRegularExpression header(u"#\\s*tavix-validity\\s+v(\\d+)"_s);
    const auto m = header.match(source);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = m.captured(1).toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

bool ValidityEngine::policyCovers(const QString &policy) {
    static const QRegularExpression separators(u"[,;\\s]+"_s);
    // Commas, semicolons and spaces all separate, so "read,write policy;test" covers; extra rights
    // are allowed, but a missing one of the four fails.
    const QStringList pieces = policy.split(separators, Qt::SkipEmptyParts);
    for (const auto &needed : {u"read"_s, u"write"_s, u"policy"_s, u"test"_s}) {
        if (!pieces.contains(needed)) {
            return false;
        }
    }
    return true;
}

bool ValidityEngine::schedulerMatches(const QString &interval, const QString &onEvent,
                                      const QString &policy) {
    const QString event = onEvent.trimmed();
    // The on-event may run the script with or without the leading slash, or name it alone;
    // surrounding space is ignored, while the interval must match exactly.
    const bool runsEngine =
        event == u"/system script run "_s + name || event == u"system script run "_s + name || event == name;
    const bool everyMinute = interval == u"1m"_s || interval == u"00:01:00"_s || interval == u"60s"_s;
    return runsEngine && everyMinute && policyCovers(policy);
}

bool ValidityEngine::watchdogUpToDate(const QString &source) {
    return source.contains(u"# tavix-watchdog v1"_s);
}

bool ValidityEngine::isPermissionError(std::exception_ptr error) {
    const auto *router = asMikroTikException(error);
    // Device-mode refusals are excluded so friendlyInstallError can give them their own message.
    if (!router || DeviceMode::isDeviceModeError(error)) {
        return false;
    }
    if (router->code() == 403) {
        return true;
    }
    const QString lower = (router->details().value_or(QString()) + u' ' + router->message()).toLower();
    return lower.contains(u"permission"_s) || lower.contains(u"not allowed"_s) || lower.contains(u"denied"_s);
}

MikroTikException ValidityEngine::friendlyInstallError(std::exception_ptr error) {
    const auto *router = asMikroTikException(error);
    const std::optional<int> code = router ? router->code() : std::nullopt;
    const QString text = errorText(error);
    // Checked in order: device mode, then permissions, then a generic message with the router's
    // error text; each keeps the router's code.
    if (DeviceMode::isDeviceModeError(error)) {
        return MikroTikException(DeviceMode::refusalText, code, text);
    }
    if (isPermissionError(error)) {
        return MikroTikException(
            u"مستخدم الراوتر لا يملك صلاحية تثبيت محرك الصلاحية المتواصلة — أضف لمجموعته الصلاحيات read, write, policy, test (مع api، و rest-api عند الاتصال عبر REST) ثم أعد المحاولة"_s,
            code, text);
    }
    return MikroTikException(u"تعذر تثبيت محرك الصلاحية المتواصلة على الراوتر ("_s + routerErrorText(error) +
                                 u')',
                             code, router ? router->details() : std::optional<QString>(text));
}

std::optional<std::pair<int, int>> ValidityEngine::parseRouterOsVersion(const QString &version) {
    // Takes the first digits.digits anywhere, so "7.16.2 (stable)" gives (7, 16).
    static const QRegularExpression pattern(u"(\\d+)\\.(\\d+)"_s);
    const auto m = pattern.match(version);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    bool okMajor = false;
    bool okMinor = false;
    const int major = m.captured(1).toInt(&okMajor);
    const int minor = m.captured(2).toInt(&okMinor);
    if (!okMajor || !okMinor) {
        return std::nullopt;
    }
    return std::pair{major, minor};
}

bool ValidityEngine::routerOsSupported(const QString &version) {
    const auto parsed = parseRouterOsVersion(version);
    if (!parsed) {
        // An unreadable version is let through rather than blocked.
        return true;
    }
    // Any major from 7 up passes; 6 needs minor 43 or above, so 6.43 passes and 6.42 does not.
    return parsed->first >= 7 || (parsed->first == 6 && parsed->second >= 43);
}

} // namespace tavix::mikrotik
