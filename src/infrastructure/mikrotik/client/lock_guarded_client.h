#pragma once

#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavix::security {
class EmergencyLock;
}

namespace tavix::mikrotik {

// The application-wide client: every operation that writes to the router passes the emergency
// lock first (which also refuses guests), naming the action; reads go straight through. A
// refused write never reaches the inner client.
class LockGuardedMikroTikClient final : public MikroTikClient {
public:
    using LockSource = std::function<std::shared_ptr<security::EmergencyLock>()>;
    static inline const QString commandAction = QStringLiteral("تنفيذ أمر على الراوتر");

    LockGuardedMikroTikClient(std::shared_ptr<MikroTikClient> inner, LockSource lock);

    const std::shared_ptr<MikroTikClient> &inner() const { return m_inner; }
    // Whether a typed command may change the router: anything but a verb known to only read
    // (print, get, getall) without a file to write.
    static bool changesState(const QString &path, const std::optional<TextRow> &params = std::nullopt);

    bool isDemo() const override { return m_inner->isDemo(); }
    QString displayName() const override { return m_inner->displayName(); }
    void close() override { m_inner->close(); }

    QCoro::Task<> ping() override;
    QCoro::Task<RouterResource> getSystemResource() override;
    QCoro::Task<QString> getSystemIdentity() override;
    QCoro::Task<RouterClock> getSystemClock() override;
    QCoro::Task<QString> ensureNtp() override;
    QCoro::Task<> rebootRouter() override;
    QCoro::Task<> resetAndRun(QString fileName) override;
    QCoro::Task<QList<TextRow>> runCommandPath(QString path, std::optional<TextRow> params = std::nullopt) override;
    QCoro::Task<QList<RouterHotspotUser>> listHotspotUsers(bool includePasswords = false) override;
    QCoro::Task<QSet<QString>> getHotspotUsernames() override;
    QCoro::Task<QList<RouterHotspotUser>> getHotspotUsersByNames(QStringList names) override;
    QCoro::Task<QStringList> addHotspotUsers(QList<RouterHotspotUser> users) override;
    QCoro::Task<> updateHotspotUser(QString id, HotspotUserUpdate update) override;
    QCoro::Task<RemoveUsersReport> removeHotspotUsers(QStringList names) override;
    QCoro::Task<> setHotspotUsersDisabled(QStringList ids, bool disabled) override;
    QCoro::Task<> setHotspotUsersProfile(QStringList ids, QString profile) override;
    QCoro::Task<> resetHotspotUserCounters(QStringList ids) override;
    QCoro::Task<QList<ActiveHotspotUser>> getActiveUsers() override;
    QCoro::Task<> disconnectActive(QString sessionId) override;
    QCoro::Task<> dropAllActive() override;
    QCoro::Task<int> resetMacCookie(QString macAddress) override;
    QCoro::Task<RouterRefreshReport> refreshRouter(bool sessions, bool connections, bool cookies, bool dns) override;
    QCoro::Task<QStringList> getHotspotProfiles() override;
    QCoro::Task<QList<HotspotProfileInfo>> getHotspotProfileInfos() override;
    QCoro::Task<> addHotspotProfile(HotspotProfileSpec spec) override;
    QCoro::Task<> updateHotspotProfile(QString currentName, HotspotProfileSpec spec) override;
    QCoro::Task<> removeHotspotProfile(QString name) override;
    QCoro::Task<QList<HotspotServerDir>> getHotspotServerDirs() override;
    QCoro::Task<> setHotspotProfileHtmlDirectory(QString serverProfile, QString folder) override;
    QCoro::Task<QStringList> getIpPools() override;
    QCoro::Task<QList<DhcpLease>> getDhcpLeases() override;
    QCoro::Task<WanStatus> wanStatus(QString iface = QStringLiteral("ether1")) override;
    QCoro::Task<std::optional<QString>> adminMacAddress() override;
    QCoro::Task<QList<RouterFileInfo>> listFiles() override;
    QCoro::Task<QString> readTextFile(QString name, qint64 maxBytes = RouterFileInfo::maxTextFileBytes) override;
    QCoro::Task<> removeFile(QString name) override;
    QCoro::Task<> saveSystemBackup(QString name, QString password = QString()) override;
    QCoro::Task<QList<RouterScriptInfo>> getScripts(QStringList names) override;
    QCoro::Task<> putScript(RouterScriptSpec spec) override;
    QCoro::Task<> removeScript(QString name) override;
    QCoro::Task<> runScript(QString name) override;
    QCoro::Task<QList<RouterSchedulerInfo>> getSchedulers(QStringList names) override;
    QCoro::Task<QList<RouterSchedulerInfo>> listSchedulers() override;
    QCoro::Task<> putScheduler(RouterSchedulerSpec spec) override;
    QCoro::Task<> removeScheduler(QString name) override;
    QCoro::Task<> setSchedulerDisabled(QString name, bool disabled) override;
    QCoro::Task<> ensureValidityEngine() override;
    QCoro::Task<ValidityEngineStatus> getValidityEngineStatus() override;
    QCoro::Task<QList<RouterLogEntry>> getLogs(QStringList keywords, int limit) override;
    QCoro::Task<> blockDevice(QString macAddress, QString comment = QString()) override;
    QCoro::Task<> unblockDevice(QString macAddress) override;
    QCoro::Task<QList<BlockedDevice>> listBlockedDevices() override;
    QCoro::Task<> blockSite(QString site) override;
    QCoro::Task<> unblockSite(QString site) override;
    QCoro::Task<QStringList> listBlockedSites() override;
    QCoro::Task<> setInternetBlocked(bool blocked) override;
    QCoro::Task<bool> internetBlocked() override;
    QCoro::Task<TtlRuleStatus> getTtlRuleStatus() override;
    QCoro::Task<TtlRuleStatus> setTtlRule(bool enabled) override;
    QCoro::Task<RemoteAccessStatus> getRemoteAccess() override;
    QCoro::Task<RemoteAccessSetup> enableRemoteAccess(bool rotatePassword, QString apiUser = QStringLiteral("tavix-api")) override;

private:
    QCoro::Task<> check(QString action);

    std::shared_ptr<MikroTikClient> m_inner;
    LockSource m_lock;
};

} // namespace tavix::mikrotik
