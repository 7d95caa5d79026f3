/*
 * Declares a MikroTikClient implementation whose data lives in a private State that is reachable
 * only through m_state. All overrides and private helpers on one client share that single State
 * object. Each operation returns a QCoro task, so callers co_await it exactly as they would a
 * networked client. The injected clock is kept in m_clock next to the public latency constant.
 */
#pragma once

#include "core/utils/app_clock.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <random>

namespace tavix::mikrotik::demo {

// The demonstration router: every operation of MikroTikClient over a small simulated RouterOS
// device held in memory. It starts from the same seed for each new client, never touches the
// network, the database or the files, answers each operation after 60 ms on the clock, and
// keeps working after close(). Guests and routers without a host get it (always behind the
// lock guard, which keeps guests from writing).
class FakeMikroTikClient final : public MikroTikClient {
public:
    // Public and constexpr, so other code can use the same delay value in constant expressions
    // without creating a client.
    static constexpr std::chrono::milliseconds latency{60};
    // Returned unchanged by displayName(). As a static inline member it is defined in the header
    // itself and needs no out-of-class definition.
    static inline const QString demoName = QStringLiteral("وضع تجريبي (Demo)");
    // A class-level constant, so it has the same value for every client instance.
    static inline const QString identity = QStringLiteral("Demo-Router");
    // The simulated configuration export (183 characters).
    static const QString &exportText();

    // The clock defaults to AppClock::system(), and the shared_ptr lets a caller pass in its own
    // clock instead. It is explicit so a bare clock pointer cannot convert implicitly into a
    // client.
    explicit FakeMikroTikClient(std::shared_ptr<AppClock> clock = AppClock::system());
    // Declared here and defined out of line because destroying the unique_ptr<State> needs State
    // to be a complete type, which it is not in this header.
    ~FakeMikroTikClient() override;

    bool isDemo() const override { return true; }
    QString displayName() const override { return demoName; }
    // The empty body releases nothing, so m_state is left exactly as it was.
    void close() override {}

    // Hotspot users.
    QCoro::Task<QList<RouterHotspotUser>> listHotspotUsers(bool includePasswords = false) override;
    QCoro::Task<QSet<QString>> getHotspotUsernames() override;
    QCoro::Task<QList<RouterHotspotUser>> getHotspotUsersByNames(QStringList names) override;
    QCoro::Task<QStringList> addHotspotUsers(QList<RouterHotspotUser> users) override;
    QCoro::Task<> updateHotspotUser(QString id, HotspotUserUpdate update) override;
    QCoro::Task<RemoveUsersReport> removeHotspotUsers(QStringList names) override;
    QCoro::Task<> setHotspotUsersDisabled(QStringList ids, bool disabled) override;
    QCoro::Task<> setHotspotUsersProfile(QStringList ids, QString profile) override;
    QCoro::Task<> resetHotspotUserCounters(QStringList ids) override;

    // Active sessions and cookies.
    QCoro::Task<QList<ActiveHotspotUser>> getActiveUsers() override;
    QCoro::Task<> disconnectActive(QString sessionId) override;
    QCoro::Task<> dropAllActive() override;
    QCoro::Task<int> resetMacCookie(QString macAddress) override;
    // Each flag independently selects one kind of refresh; all four are passed explicitly with no
    // defaults.
    QCoro::Task<RouterRefreshReport> refreshRouter(bool sessions, bool connections, bool cookies,
                                                   bool dns) override;

    // System.
    QCoro::Task<> ping() override;
    QCoro::Task<RouterResource> getSystemResource() override;
    QCoro::Task<QString> getSystemIdentity() override;
    QCoro::Task<RouterClock> getSystemClock() override;
    QCoro::Task<QString> ensureNtp() override;
    QCoro::Task<> rebootRouter() override;
    QCoro::Task<> resetAndRun(QString fileName) override;
    QCoro::Task<QList<TextRow>> runCommandPath(QString path,
                                               std::optional<TextRow> params = std::nullopt) override;

    // Profiles, servers, pools and the network.
    QCoro::Task<QStringList> getHotspotProfiles() override;
    QCoro::Task<QList<HotspotProfileInfo>> getHotspotProfileInfos() override;
    QCoro::Task<> addHotspotProfile(HotspotProfileSpec spec) override;
    QCoro::Task<> updateHotspotProfile(QString currentName, HotspotProfileSpec spec) override;
    QCoro::Task<> removeHotspotProfile(QString name) override;
    QCoro::Task<QList<HotspotServerDir>> getHotspotServerDirs() override;
    QCoro::Task<> setHotspotProfileHtmlDirectory(QString serverProfile, QString folder) override;
    QCoro::Task<QStringList> getIpPools() override;
    QCoro::Task<QList<DhcpLease>> getDhcpLeases() override;
    // Same rule as for includePasswords: "ether1" applies only when the call is made through this
    // class type.
    QCoro::Task<WanStatus> wanStatus(QString iface = QStringLiteral("ether1")) override;
    QCoro::Task<std::optional<QString>> adminMacAddress() override;

    // Files, scripts, schedulers, the validity engine and logs.
    QCoro::Task<QList<RouterFileInfo>> listFiles() override;
    // The default limit is taken from RouterFileInfo::maxTextFileBytes, and it follows the same
    // static-type rule for defaults.
    QCoro::Task<QString> readTextFile(QString name,
                                      qint64 maxBytes = RouterFileInfo::maxTextFileBytes) override;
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

    // Blocking and the TTL rule.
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

    // Remote access.
    QCoro::Task<RemoteAccessStatus> getRemoteAccess() override;
    // The apiUser default only applies on calls made through FakeMikroTikClient, not through the
    // base interface.
    QCoro::Task<RemoteAccessSetup> enableRemoteAccess(bool rotatePassword,
                                                      QString apiUser = QStringLiteral("tavix-api")) override;

private:
    // Only forward-declared here, so the simulated device's containers stay out of the header and
    // its users.
    struct State;
    QCoro::Task<> wait();
    QString nextId();
    void seedSamples();
    // Returns a non-const reference, so callers can modify the stored record directly rather than
    // a copy.
    RouterHotspotUser &recordOf(const QString &name);
    // Replaces the records with these ids, in order; 400 at the first unknown id.
    void updateByIds(const QStringList &ids, const std::function<RouterHotspotUser(const RouterHotspotUser &)> &change);
    void storeFile(const QString &name, const QString &type, const QString &content);
    void simulateExport(const QString &source);
    qint64 draw(qint64 below);

    // Shared ownership, so the same clock object can also be held by the code that supplied it.
    std::shared_ptr<AppClock> m_clock;
    // Exclusive ownership makes the class non-copyable. The user-declared destructor also
    // suppresses the implicit move operations.
    std::unique_ptr<State> m_state;
};

} // namespace tavix::mikrotik::demo
