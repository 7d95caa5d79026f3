#include "infrastructure/mikrotik/validity_engine.h"

#include "infrastructure/mikrotik/router_text.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

bool DeviceMode::isDeviceModeText(const QString &text) {
    const QString lower = text.toLower();
    return lower.contains(u"device-mode"_s) || lower.contains(u"device mode"_s);
}

const QString &ValidityEngine::scriptSource() {
    // The one place that holds the engine's router script. Only its header is here so far; the
    // body that stamps and ends cards is written together with the router-side script tools.
    static const QString source =
        QStringList{
            u"# tavix-validity v"_s + QString::number(version),
            u"# Tavix Pro - continuous card validity. Installed/updated by the app: do not edit (changes are overwritten)."_s,
            u"# Works on RouterOS v6.43+ and v7. Requires a correct router clock (/system ntp client)."_s,
            QString(),
        }
            .join(u'\n');
    return source;
}

std::optional<int> ValidityEngine::parseVersion(const QString &source) {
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
    const bool runsEngine =
        event == u"/system script run "_s + name || event == u"system script run "_s + name || event == name;
    const bool everyMinute = interval == u"1m"_s || interval == u"00:01:00"_s || interval == u"60s"_s;
    return runsEngine && everyMinute && policyCovers(policy);
}

MikroTikException ValidityEngine::friendlyInstallError(std::exception_ptr error) {
    const auto *router = asMikroTikException(error);
    const std::optional<int> code = router ? router->code() : std::nullopt;
    const QString text = errorText(error);
    const QString probe = router ? router->details().value_or(QString()) + u' ' + router->message() : text;
    if (DeviceMode::isDeviceModeText(probe)) {
        return MikroTikException(DeviceMode::refusalText, code, text);
    }
    if (router) {
        const QString lower = probe.toLower();
        if (router->code() == 403 || lower.contains(u"permission"_s) || lower.contains(u"not allowed"_s) ||
            lower.contains(u"denied"_s)) {
            return MikroTikException(
                u"مستخدم الراوتر لا يملك صلاحية تثبيت محرك الصلاحية المتواصلة — أضف لمجموعته الصلاحيات read, write, policy, test (مع api، و rest-api عند الاتصال عبر REST) ثم أعد المحاولة"_s,
                code, text);
        }
    }
    return MikroTikException(u"تعذر تثبيت محرك الصلاحية المتواصلة على الراوتر ("_s + routerErrorText(error) +
                                 u')',
                             code, router ? router->details() : std::optional<QString>(text));
}

} // namespace tavix::mikrotik
