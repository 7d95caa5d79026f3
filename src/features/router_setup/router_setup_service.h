#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavix::audit {
class AuditLog;
}
namespace tavix::mikrotik {
class MikroTikClient;
}
namespace tavix::router_scripts {
class RouterScriptsService;
class RouterScriptsStore;
} // namespace tavix::router_scripts

namespace tavix::router_setup {

using StepListener = std::function<void(const QString &line)>;

// One of the five user profiles a ready router has.
struct DefaultProfile {
    QString name;
    QString rateLimit; // empty: no limit
    int sharedUsers = 1;
    QString note;

    static const QList<DefaultProfile> &all();
};

// What a one-tap setup did.
struct RouterSetupResult {
    QStringList scripts;          // titles of the router items touched, then the NTP report
    QStringList profiles;         // default profiles created
    QStringList existingProfiles; // default profiles already there
    QString startCardCode;        // filled by the factory setup

    // "3 سكربت/عدّاد · 2 بروفايل جديد · …", or "كل شيء مضبوط مسبقاً".
    QString summary() const;
};

// What the router still lacks for the one-tap setup.
struct RouterSetupStatus {
    int missingScripts = 0;
    int missingProfiles = 0;
    bool failed = false;

    bool complete() const { return !failed && missingScripts == 0 && missingProfiles == 0; }
    // "ينقص: 2 سكربت/عدّاد و3 بروفايل", "الراوتر مبرمج" or "تحقق من تجهيز الراوتر".
    QString label() const;
    bool operator==(const RouterSetupStatus &) const = default;
};

// Makes a working router ready to sell cards without touching what the user configured: the
// application's scripts and counters, NTP, and the default profiles that are missing.
class RouterSetupService {
public:
    RouterSetupService(std::shared_ptr<router_scripts::RouterScriptsService> scripts,
                       std::shared_ptr<router_scripts::RouterScriptsStore> store,
                       std::shared_ptr<mikrotik::MikroTikClient> client, std::shared_ptr<audit::AuditLog> auditLog);

    // Fails with the error of the step that failed; an NTP failure is reported and passed over.
    QCoro::Task<RouterSetupResult> run(StepListener onStep = {});
    // Never fails: a failure is the failed status.
    QCoro::Task<RouterSetupStatus> status();

private:
    std::shared_ptr<router_scripts::RouterScriptsService> m_scripts;
    std::shared_ptr<router_scripts::RouterScriptsStore> m_store;
    std::shared_ptr<mikrotik::MikroTikClient> m_client;
    std::shared_ptr<audit::AuditLog> m_audit;
};

std::shared_ptr<RouterSetupService> buildRouterSetupService(state::Ref &ref);
QCoro::Task<RouterSetupStatus> buildRouterSetupStatus(state::Ref &ref);

// Rebuilt with the scripts service, the router client or the audit log.
inline const state::Provider<std::shared_ptr<RouterSetupService>> routerSetupServiceProvider{
    QStringLiteral("routerSetupService"), buildRouterSetupService};
// Recomputed when the active router changes or the service is rebuilt.
inline const state::AsyncProvider<RouterSetupStatus> routerSetupStatusProvider{QStringLiteral("routerSetupStatus"),
                                                                              buildRouterSetupStatus};

} // namespace tavix::router_setup
