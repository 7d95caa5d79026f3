#pragma once

#include "infrastructure/mikrotik/file_records.h"
#include "infrastructure/mikrotik/hotspot_records.h"
#include "infrastructure/mikrotik/mikrotik_exception.h"
#include "infrastructure/mikrotik/router_specs.h"
#include "infrastructure/mikrotik/router_values.h"
#include "infrastructure/mikrotik/system_records.h"
#include "infrastructure/mikrotik/validity_engine.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavix::mikrotik {

// The values updateHotspotUser sets; what is absent is left as it is.
struct HotspotUserUpdate {
    std::optional<QString> limitUptime; // RouterOS duration text
    std::optional<QString> comment;
    std::optional<qint64> limitBytesTotal;
    std::optional<QString> password;
    std::optional<QString> email;

    bool isEmpty() const { return !limitUptime && !comment && !limitBytesTotal && !password && !email; }
    bool operator==(const HotspotUserUpdate &) const = default;
};

// The one road from the application to a router. Every operation is asynchronous and runs on
// the UI thread's event loop; several may be in flight on one client at once. A failure is a
// MikroTikException (RouterConnectException when the router cannot be reached at all); writes of
// the application-wide client may also be refused by the emergency lock. After close(), the
// network clients fail every operation with "تم إغلاق الاتصال بالراوتر".
//
// Names are compared exactly, MAC addresses without regard to case. Lookups by name fail with
// code 404 when the item is missing, except the removals by name, which then do nothing. Bulk
// operations on ids drop empty ids and duplicates first and send nothing for an empty list.
// Arguments named "names" below are sets: duplicates count once. Implementations repeat the
// default arguments below on their overrides, so calls through the concrete type see them too.
class MikroTikClient {
public:
    MikroTikClient() = default;
    MikroTikClient(const MikroTikClient &) = delete;
    MikroTikClient &operator=(const MikroTikClient &) = delete;
    virtual ~MikroTikClient() = default;

    // Identity and life cycle (synchronous).
    virtual bool isDemo() const = 0;
    virtual QString displayName() const = 0;
    // Ends the connection; idempotent. A closed client never reopens.
    virtual void close() = 0;
    // Liveness probe: reads the system resource.
    virtual QCoro::Task<> ping() = 0;

    // System.
    virtual QCoro::Task<RouterResource> getSystemResource() = 0;
    virtual QCoro::Task<QString> getSystemIdentity() = 0;
    virtual QCoro::Task<RouterClock> getSystemClock() = 0;
    // write: time-zone autodetection, the clock when its year is not plausible, NTP when off;
    // empty text when NTP was already on, else "فُعّل NTP (<servers>)".
    virtual QCoro::Task<QString> ensureNtp() = 0;
    // write: a drop of the connection while the router goes down counts as success.
    virtual QCoro::Task<> rebootRouter() = 0;
    // write: resets the configuration (no defaults, users kept, no backup) and runs `fileName`.
    virtual QCoro::Task<> resetAndRun(QString fileName) = 0;
    // Runs one command given as a path ("/ip/address/print"); trailing slashes are removed.
    virtual QCoro::Task<QList<TextRow>> runCommandPath(QString path,
                                                       std::optional<TextRow> params = std::nullopt) = 0;

    // Hotspot users.
    virtual QCoro::Task<QList<RouterHotspotUser>> listHotspotUsers(bool includePasswords = false) = 0;
    virtual QCoro::Task<QSet<QString>> getHotspotUsernames() = 0;
    // Id, name, profile, comment, e-mail and disabled flag of the named users that exist.
    virtual QCoro::Task<QList<RouterHotspotUser>> getHotspotUsersByNames(QStringList names) = 0;
    // write: the names added, in order of completion; existing users count as added. Fails with
    // PartialAddException at the first other error.
    virtual QCoro::Task<QStringList> addHotspotUsers(QList<RouterHotspotUser> users) = 0;
    // write: sets only the given values; sends nothing when none is given.
    virtual QCoro::Task<> updateHotspotUser(QString id, HotspotUserUpdate update) = 0;
    // write: removes the named users in chunks of 50; per-chunk failures go into the report.
    virtual QCoro::Task<RemoveUsersReport> removeHotspotUsers(QStringList names) = 0;
    virtual QCoro::Task<> setHotspotUsersDisabled(QStringList ids, bool disabled) = 0;
    virtual QCoro::Task<> setHotspotUsersProfile(QStringList ids, QString profile) = 0;
    virtual QCoro::Task<> resetHotspotUserCounters(QStringList ids) = 0;

    // Active sessions and cookies.
    virtual QCoro::Task<QList<ActiveHotspotUser>> getActiveUsers() = 0;
    virtual QCoro::Task<> disconnectActive(QString sessionId) = 0;
    virtual QCoro::Task<> dropAllActive() = 0;
    // write: removes every cookie of the MAC; returns how many.
    virtual QCoro::Task<int> resetMacCookie(QString macAddress) = 0;
    // write: clears, in this order, cookies, sessions, the DNS cache and connections, as asked.
    virtual QCoro::Task<RouterRefreshReport> refreshRouter(bool sessions, bool connections, bool cookies,
                                                           bool dns) = 0;

    // Hotspot profiles, servers and pools.
    virtual QCoro::Task<QStringList> getHotspotProfiles() = 0;
    virtual QCoro::Task<QList<HotspotProfileInfo>> getHotspotProfileInfos() = 0;
    virtual QCoro::Task<> addHotspotProfile(HotspotProfileSpec spec) = 0;
    virtual QCoro::Task<> updateHotspotProfile(QString currentName, HotspotProfileSpec spec) = 0;
    virtual QCoro::Task<> removeHotspotProfile(QString name) = 0;
    virtual QCoro::Task<QList<HotspotServerDir>> getHotspotServerDirs() = 0;
    virtual QCoro::Task<> setHotspotProfileHtmlDirectory(QString serverProfile, QString folder) = 0;
    virtual QCoro::Task<QStringList> getIpPools() = 0;

    // Network.
    virtual QCoro::Task<QList<DhcpLease>> getDhcpLeases() = 0;
    virtual QCoro::Task<WanStatus> wanStatus(QString iface = QStringLiteral("ether1")) = 0;
    // The MAC address of this computer as the router sees it, or none.
    virtual QCoro::Task<std::optional<QString>> adminMacAddress() = 0;

    // Files and backups.
    virtual QCoro::Task<QList<RouterFileInfo>> listFiles() = 0;
    virtual QCoro::Task<QString> readTextFile(QString name,
                                              qint64 maxBytes = RouterFileInfo::maxTextFileBytes) = 0;
    virtual QCoro::Task<> removeFile(QString name) = 0;
    virtual QCoro::Task<> saveSystemBackup(QString name, QString password = QString()) = 0;

    // Scripts, schedulers and the validity engine.
    virtual QCoro::Task<QList<RouterScriptInfo>> getScripts(QStringList names) = 0;
    virtual QCoro::Task<> putScript(RouterScriptSpec spec) = 0;
    virtual QCoro::Task<> removeScript(QString name) = 0;
    virtual QCoro::Task<> runScript(QString name) = 0;
    virtual QCoro::Task<QList<RouterSchedulerInfo>> getSchedulers(QStringList names) = 0;
    virtual QCoro::Task<QList<RouterSchedulerInfo>> listSchedulers() = 0;
    virtual QCoro::Task<> putScheduler(RouterSchedulerSpec spec) = 0;
    virtual QCoro::Task<> removeScheduler(QString name) = 0;
    virtual QCoro::Task<> setSchedulerDisabled(QString name, bool disabled) = 0;
    virtual QCoro::Task<> ensureValidityEngine() = 0;
    virtual QCoro::Task<ValidityEngineStatus> getValidityEngineStatus() = 0;

    // Logs: RouterLogEntry::filter of the router log.
    virtual QCoro::Task<QList<RouterLogEntry>> getLogs(QStringList keywords, int limit) = 0;

    // Blocking and the application's own rules (comments beginning with "ZRQ:").
    virtual QCoro::Task<> blockDevice(QString macAddress, QString comment = QString()) = 0;
    virtual QCoro::Task<> unblockDevice(QString macAddress) = 0;
    virtual QCoro::Task<QList<BlockedDevice>> listBlockedDevices() = 0;
    virtual QCoro::Task<> blockSite(QString site) = 0;
    virtual QCoro::Task<> unblockSite(QString site) = 0;
    virtual QCoro::Task<QStringList> listBlockedSites() = 0;
    virtual QCoro::Task<> setInternetBlocked(bool blocked) = 0;
    virtual QCoro::Task<bool> internetBlocked() = 0;
    virtual QCoro::Task<TtlRuleStatus> getTtlRuleStatus() = 0;
    virtual QCoro::Task<TtlRuleStatus> setTtlRule(bool enabled) = 0;

    // Remote access.
    virtual QCoro::Task<RemoteAccessStatus> getRemoteAccess() = 0;
    virtual QCoro::Task<RemoteAccessSetup>
    enableRemoteAccess(bool rotatePassword, QString apiUser = QStringLiteral("tavix-api")) = 0;
};

} // namespace tavix::mikrotik
