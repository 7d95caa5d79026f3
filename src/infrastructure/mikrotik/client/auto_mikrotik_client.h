#pragma once

#include "infrastructure/mikrotik/client/router_connection.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QMap>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tavix::mikrotik {

// The client of the automatic connection mode: it owns an API client and a REST client for the
// same router (each made on first use), runs every operation on the transport that works,
// prefers the API, switches after the second connection failure in a row of the current
// transport (within the same operation), and reports each newly settled transport. Only
// RouterConnectException counts as a connection failure; every other error reaches the caller
// unchanged.
class AutoMikroTikClient final : public MikroTikClient {
public:
    using Factory = std::function<std::shared_ptr<MikroTikClient>()>;
    using Mode = RouterConnectionMode;

    AutoMikroTikClient(QString displayName, Factory api, Factory rest, std::optional<Mode> detectedMode,
                       std::function<void(Mode)> onModeDetected = {});
    ~AutoMikroTikClient() override;

    // The transport operations run on; none until one answered (or after both failed).
    std::optional<Mode> currentMode() const { return m_current; }
    // The client of the current mode, or null.
    std::shared_ptr<MikroTikClient> activeClient() const;
    // The client of a transport once it has been made, or null.
    std::shared_ptr<MikroTikClient> clientOf(Mode mode) const {
        return mode == Mode::rest ? m_rest : mode == Mode::api ? m_api : nullptr;
    }

    bool isDemo() const override { return false; }
    QString displayName() const override { return m_displayName; }
    void close() override;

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
    using Step = std::function<QCoro::Task<>(MikroTikClient &)>;
    template <typename T> QCoro::Task<T> run(std::function<QCoro::Task<T>(MikroTikClient &)> operation);
    QCoro::Task<> call(Step step);
    QCoro::Task<> detect(Step step, QList<Mode> modes, QMap<Mode, std::exception_ptr> errors);
    QCoro::Task<> probeApi();
    std::shared_ptr<MikroTikClient> clientFor(Mode mode);
    void settle(Mode mode);

    QString m_displayName;
    Factory m_apiFactory;
    Factory m_restFactory;
    std::function<void(Mode)> m_onModeDetected;
    std::shared_ptr<MikroTikClient> m_api;
    std::shared_ptr<MikroTikClient> m_rest;
    std::optional<Mode> m_current;
    std::optional<Mode> m_reported;
    bool m_closed = false;
    bool m_apiProbed = false;
    int m_failures = 0;
};

// The two-line error when neither transport connected (or the one recorded error).
MikroTikException combinedConnectError(const QMap<RouterConnectionMode, std::exception_ptr> &errors);

} // namespace tavix::mikrotik
