/*
 * Sets up the active router for selling cards and reports what it still lacks. run copies the
 * service's shared pointers first. It then may enable the data-guard setting, installs every
 * managed item through the scripts service, turns on NTP, and creates each default profile whose
 * name is absent, compared without regard to case. It ends by writing one audit entry. status
 * makes the same reads without changing anything and counts what run would still do. The two
 * builder functions connect the service and its status to the provider container.
 */
#include "features/router_setup/router_setup_service.h"

#include "core/audit/audit_log.h"
#include "core/routers/active_router.h"
#include "domain/router_scripts/router_scripts_store.h"
#include "features/router_scripts/router_scripts_service.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/router_text.h"

#include <QJsonArray>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tavix::router_setup {

namespace {

using router_scripts::ManagedItem;
using router_scripts::ManagedItemKind;
using router_scripts::ManagedState;

// Trims and lowercases each name so that lookups ignore case and surrounding blanks; for example "
// full " and "FULL" both become "full". Names that are equal after this collapse into one set
// entry.
QSet<QString> lowerNames(const QStringList &names) {
    QSet<QString> out;
    for (const QString &name : names) {
        out.insert(name.trimmed().toLower());
    }
    return out;
}

} // namespace

// Built once, on the first call, as a function-local static. This order is the order in which run
// creates the profiles and lists them in the result.
const QList<DefaultProfile> &DefaultProfile::all() {
    static const QList<DefaultProfile> profiles{
        {u"1M"_s, u"1M/1M"_s, 1, u"اقتصادي — تصفّح وواتساب"_s},
        {u"2M"_s, u"2M/2M"_s, 1, u"عادي — تصفّح وفيديو خفيف"_s},
        {u"4M"_s, u"4M/4M"_s, 1, u"متوسط — فيديو واضح"_s},
        {u"8M"_s, u"8M/8M"_s, 1, u"سريع"_s},
        {u"FULL"_s, QString(), 1, u"بلا حدّ سرعة"_s},
    };
    return profiles;
}

// Only non-empty lists add a part. For example, 3 scripts, 2 new profiles and no existing ones
// give two parts joined by " · ". Three empty lists give the fixed "already set" text.
QString RouterSetupResult::summary() const {
    QStringList parts;
    if (!scripts.isEmpty()) {
        parts << QString::number(scripts.size()) + u" سكربت/عدّاد"_s;
    }
    if (!profiles.isEmpty()) {
        parts << QString::number(profiles.size()) + u" بروفايل جديد"_s;
    }
    if (!existingProfiles.isEmpty()) {
        parts << QString::number(existingProfiles.size()) + u" بروفايل موجود مسبقاً"_s;
    }
    return parts.isEmpty() ? u"كل شيء مضبوط مسبقاً"_s : parts.join(u" · "_s);
}

// A failed status shows only the check message, whatever its counts are. A zero count is left out,
// so 0 scripts and 3 profiles give a single part after the prefix.
QString RouterSetupStatus::label() const {
    if (failed) {
        return u"تحقق من تجهيز الراوتر"_s;
    }
    QStringList parts;
    if (missingScripts > 0) {
        parts << QString::number(missingScripts) + u" سكربت/عدّاد"_s;
    }
    if (missingProfiles > 0) {
        parts << QString::number(missingProfiles) + u" بروفايل"_s;
    }
    return parts.isEmpty() ? u"الراوتر مبرمج"_s : u"ينقص: "_s + parts.join(u" و"_s);
}

RouterSetupService::RouterSetupService(std::shared_ptr<router_scripts::RouterScriptsService> scripts,
                                       std::shared_ptr<router_scripts::RouterScriptsStore> store,
                                       std::shared_ptr<mikrotik::MikroTikClient> client,
                                       std::shared_ptr<audit::AuditLog> auditLog)
    : m_scripts(std::move(scripts))
    , m_store(std::move(store))
    , m_client(std::move(client))
    , m_audit(std::move(auditLog)) {}

QCoro::Task<RouterSetupResult> RouterSetupService::run(StepListener onStep) {
    // The members are copied: the provider may build a new service while this one runs.
    const std::shared_ptr<router_scripts::RouterScriptsService> scripts = m_scripts;
    const std::shared_ptr<router_scripts::RouterScriptsStore> store = m_store;
    const std::shared_ptr<mikrotik::MikroTikClient> client = m_client;
    const std::shared_ptr<audit::AuditLog> auditLog = m_audit;
    // Wraps the listener so that a default, empty StepListener is never called.
    auto step = [onStep](const QString &line) {
        if (onStep) {
            onStep(line);
        }
    };
    const auto reportItem = [step](const ManagedItem &item) { step(u"تم: "_s + item.title); };

    // Runs only outside vuvazuv mode and only while the data-guard choice is still undecided, so a
    // choice the user made either way is left alone. copyWith changes dataGuardEnabled and keeps
    // the other stored settings. The setting is saved before the items are installed below.
    if (!scripts->vuvazuvMode() && co_await store->dataGuardUndecided()) {
        router_scripts::RouterScriptsSettings::Changes changes;
        changes.dataGuardEnabled = true;
        const router_scripts::RouterScriptsSettings current = co_await store->settings();
        co_await store->saveSettings(current.copyWith(changes));
    }

    step(u"تثبيت السكربتات والعدّادات"_s);
    // touched collects the installed items. reportItem sends one step line per item as it
    // completes.
    QList<ManagedItem> touched = co_await scripts->installAllItems(reportItem);

    QString ntpText;
    // An NTP failure becomes text instead of an exception. It is shown as a step and kept in
    // result.scripts, and setup carries on. An empty text means there is nothing to report.
    try {
        ntpText = co_await client->ensureNtp();
    } catch (...) {
        ntpText = u"تعذّر تفعيل NTP: "_s + mikrotik::routerErrorText(std::current_exception());
    }
    if (!ntpText.isEmpty()) {
        step(ntpText);
    }

    step(u"قراءة البروفايلات الموجودة"_s);
    // If this read throws, run ends with that error before any profile is created.
    const QSet<QString> present = lowerNames(co_await client->getHotspotProfiles());
    RouterSetupResult result;
    for (const DefaultProfile &profile : DefaultProfile::all()) {
        // For example, if the router already has "full", the FULL entry is counted as existing and
        // is not created again.
        if (present.contains(profile.name.toLower())) {
            result.existingProfiles << profile.name;
            continue;
        }
        step(u"إنشاء بروفايل "_s + profile.name);
        mikrotik::HotspotProfileSpec spec;
        spec.name = profile.name;
        spec.rateLimit = profile.rateLimit;
        spec.sharedUsers = 1;
        spec.idleTimeout = u"5m"_s;
        spec.keepaliveTimeout = u"2m"_s;
        // If this call throws, the loop stops. Profiles created earlier stay on the router, and no
        // result is returned.
        co_await client->addHotspotProfile(spec);
        result.profiles << profile.name;
    }
    // In vuvazuv mode, a second install after new profiles appends to touched, so a title can
    // appear twice in result.scripts.
    if (!result.profiles.isEmpty() && scripts->vuvazuvMode()) {
        // The new profiles get their first-login stamp.
        touched += co_await scripts->installAllItems(reportItem);
    }
    for (const ManagedItem &item : touched) {
        result.scripts << item.title;
    }
    if (!ntpText.isEmpty()) {
        result.scripts << ntpText;
    }

    // A null audit log skips the audit record. The record carries the scripts and the created
    // profiles, but not existingProfiles.
    if (auditLog) {
        QJsonObject details{{u"action"_s, u"setup"_s},
                            {u"scripts"_s, QJsonArray::fromStringList(result.scripts)},
                            {u"profiles"_s, QJsonArray::fromStringList(result.profiles)}};
        try {
            co_await auditLog->record(audit::AuditAction::routerAction, u"router"_s, QString(), details);
        } catch (...) {
            // The router is set up; a failed audit write does not undo that.
        }
    }
    co_return result;
}

QCoro::Task<RouterSetupStatus> RouterSetupService::status() {
    const std::shared_ptr<router_scripts::RouterScriptsService> scripts = m_scripts;
    const std::shared_ptr<router_scripts::RouterScriptsStore> store = m_store;
    const std::shared_ptr<mikrotik::MikroTikClient> client = m_client;
    RouterSetupStatus status;
    try {
        const QList<ManagedItem> items = co_await scripts->status();
        // Uses the same undecided condition as run, which enables data guard in that case.
        const bool undecided = !scripts->vuvazuvMode() && co_await store->dataGuardUndecided();
        for (const ManagedItem &item : items) {
            // ttlRule items and items already installed never count as missing.
            if (item.kind == ManagedItemKind::ttlRule || item.state == ManagedState::installed) {
                continue;
            }
            // An item that is not installed counts if it is needed. The dataGuard item also counts
            // while the choice is undecided, because run would enable it and install it.
            if (item.needed || (undecided && item.kind == ManagedItemKind::dataGuard)) {
                ++status.missingScripts;
            }
        }
        const QSet<QString> present = lowerNames(co_await client->getHotspotProfiles());
        for (const DefaultProfile &profile : DefaultProfile::all()) {
            // Uses the same case-insensitive match as run, so a count of 0 means run would create
            // no profile.
            if (!present.contains(profile.name.toLower())) {
                ++status.missingProfiles;
            }
        }
    } catch (...) {
        // Any exception from any of the reads gives zero counts with failed set, so complete() is
        // false.
        co_return RouterSetupStatus{0, 0, true};
    }
    co_return status;
}

// Each watch makes the service rebuild when that dependency changes.
std::shared_ptr<RouterSetupService> buildRouterSetupService(state::Ref &ref) {
    return std::make_shared<RouterSetupService>(ref.watch(router_scripts::routerScriptsServiceProvider),
                                                ref.watch(router_scripts::routerScriptsStoreProvider),
                                                ref.watch(mikrotik::mikrotikClientProvider),
                                                ref.watch(audit::auditLogProvider));
}

QCoro::Task<RouterSetupStatus> buildRouterSetupStatus(state::Ref &ref) {
    // The returned id is discarded. The watch only registers the active router as a dependency of
    // this status.
    ref.watch(routers::activeRouterIdProvider);
    const std::shared_ptr<RouterSetupService> service = ref.watch(routerSetupServiceProvider);
    RouterSetupStatus status = co_await service->status();
    co_return status;
}

} // namespace tavix::router_setup
