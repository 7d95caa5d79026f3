#pragma once

#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QString>
#include <exception>

namespace tavix::mikrotik {

// Stands in for the router client while the router settings load, or after they failed to
// load: every operation fails, through its task, with a text that says which.
class PendingConfigClient final : public MikroTikClient {
public:
    static inline const QString loadingText = QStringLiteral("جارٍ تحميل إعدادات الراوتر…");
    static inline const QString errorText = QStringLiteral("تعذر تحميل إعدادات الراوتر — افتح الإعدادات وأعد الحفظ");

    // The loading form when `error` is null.
    explicit PendingConfigClient(std::exception_ptr error = nullptr);

    bool isLoading() const { return !m_error; }
    const std::exception_ptr &error() const { return m_error; }

    bool isDemo() const override { return false; }
    QString displayName() const override;
    void close() override {}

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
    template <typename T> QCoro::Task<T> fail();

    std::exception_ptr m_error;
};

} // namespace tavix::mikrotik
