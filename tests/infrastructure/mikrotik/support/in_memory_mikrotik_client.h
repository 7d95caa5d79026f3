#pragma once

#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QHash>
#include <QMap>
#include <chrono>
#include <exception>
#include <functional>

namespace tavix::mikrotik::test {

// One request the client sent to its pretend router.
struct RouterCall {
    // The name the request was recorded under. It can name a sub-step rather than an interface
    // method, as the class example counts `removeHotspotUsersChunk`.
    QString operation;
    QStringList args;
    // Set from `request()`'s `write` flag, which defaults to false, so only requests that pass
    // true are marked as writes.
    bool write = false;
};

// A router client for tests: a small router held in memory, every request recorded, failures
// and latency injectable. It keeps the interface's contract (404 lookups, empty bulk lists send
// nothing, duplicates dropped, "sends nothing" short-cuts are not recorded) so features can be
// tested against it and wrappers can check what reached the router.
//
//   InMemoryMikroTikClient router;
//   router.state.users << user;
//   router.failNext(u"addHotspotUser"_s, std::make_exception_ptr(MikroTikException(...)));
//   ... run the feature ...
//   EXPECT_EQ(router.count(u"removeHotspotUsersChunk"_s), 1);
class InMemoryMikroTikClient : public MikroTikClient {
public:
    // One cookie row held in `State::cookies`, keeping the MAC address alongside its id.
    struct Cookie {
        QString id;
        QString macAddress;
    };
    struct File {
        QString name;
        QString type;
        QByteArray content;
        // Defaults to true; a test clears it to model a file whose listing row does not carry its
        // content.
        bool listingShowsContents = true;
    };
    // Plain public data with no invariants enforced on assignment, so tests can put the router
    // into any state, even one a real router would refuse.
    struct State {
        RouterResource resource;
        QString identity = QStringLiteral("MikroTik");
        RouterClock clock;
        QStringList ntpServers{QStringLiteral("time.google.com"), QStringLiteral("pool.ntp.org")};
        int reboots = 0;
        QString resetRunsFile;
        // Its signature mirrors `runCommandPath`, taking a path and a parameter row and returning
        // rows, so a test can script answers for arbitrary command paths.
        std::function<QList<TextRow>(const QString &path, const TextRow &params)> commandHandler;

        QList<RouterHotspotUser> users;
        QList<ActiveHotspotUser> active;
        QList<Cookie> cookies;
        int connections = 0;
        bool dnsCached = false;

        QList<HotspotProfileInfo> profiles;
        QList<RouterRow> servers;        // /ip/hotspot rows
        QList<RouterRow> serverProfiles; // /ip/hotspot/profile rows
        QStringList pools;
        QList<DhcpLease> leases;
        // Keyed by interface name, matching the `iface` argument of `wanStatus`, whose default is
        // "ether1".
        QMap<QString, WanStatus> wan;
        // Uses the same optional type that `adminMacAddress()` returns, so a test can model a
        // router with no admin MAC as well as one with a value.
        std::optional<QString> adminMac;

        QList<File> files;
        QList<RouterScriptInfo> scripts;
        QStringList scriptRuns;
        QList<RouterSchedulerInfo> schedulers;
        QList<RouterLogEntry> logs;

        QList<BlockedDevice> blockedDevices;
        QStringList blockedSites;
        bool internetBlocked = false;
        QStringList hotspotInterfaces;
        TtlRuleStatus ttl;
        RemoteAccessStatus remote;
    };

    InMemoryMikroTikClient();

    // The router; tests arrange and inspect it directly.
    State state;
    // Every request in the order it was sent.
    QList<RouterCall> calls;

    // Counts entries in `calls` recorded under `operation`. It therefore sees only requests that
    // went through `request()`, not short-cuts that send nothing.
    int count(const QString &operation) const;
    QStringList operations() const;
    // The next `times` requests of `operation` ("*" for any) fail with `error` instead.
    void failNext(const QString &operation, std::exception_ptr error, int times = 1);
    // The same, after `skip` requests of `operation` have been answered normally.
    void failAfter(const QString &operation, int skip, std::exception_ptr error, int times = 1);
    // Each request waits this long before it is answered.
    void setLatency(std::chrono::milliseconds latency) { m_latency = latency; }
    // The most requests that were waiting at the same time.
    int maxInFlight() const { return m_maxInFlight; }
    // Only changes what `isDemo()` reports.
    void setDemo(bool demo) { m_demo = demo; }
    void setDisplayName(QString name) { m_displayName = std::move(name); }
    // Whether operations still work after close(), as the demo client does.
    void setWorksAfterClose(bool works) { m_worksAfterClose = works; }
    bool isClosed() const { return m_closed; }
    int closeCount() const { return m_closeCount; }

    bool isDemo() const override { return m_demo; }
    QString displayName() const override { return m_displayName; }
    // Closing affects later requests only as `setWorksAfterClose` allows; by default they raise
    // the closed error.
    void close() override;
    QCoro::Task<> ping() override;

    QCoro::Task<RouterResource> getSystemResource() override;
    QCoro::Task<QString> getSystemIdentity() override;
    QCoro::Task<RouterClock> getSystemClock() override;
    QCoro::Task<QString> ensureNtp() override;
    QCoro::Task<> rebootRouter() override;
    QCoro::Task<> resetAndRun(QString fileName) override;
    // The optional `params` defaults to empty, so callers may send a bare path.
    QCoro::Task<QList<TextRow>> runCommandPath(QString path,
                                               std::optional<TextRow> params = std::nullopt) override;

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
    QCoro::Task<RouterRefreshReport> refreshRouter(bool sessions, bool connections, bool cookies,
                                                   bool dns) override;

    QCoro::Task<QStringList> getHotspotProfiles() override;
    QCoro::Task<QList<HotspotProfileInfo>> getHotspotProfileInfos() override;
    QCoro::Task<> addHotspotProfile(HotspotProfileSpec spec) override;
    QCoro::Task<> updateHotspotProfile(QString currentName, HotspotProfileSpec spec) override;
    QCoro::Task<> removeHotspotProfile(QString name) override;
    QCoro::Task<QList<HotspotServerDir>> getHotspotServerDirs() override;
    QCoro::Task<> setHotspotProfileHtmlDirectory(QString serverProfile, QString folder) override;
    QCoro::Task<QStringList> getIpPools() override;

    QCoro::Task<QList<DhcpLease>> getDhcpLeases() override;
    // Defaults to "ether1", so a test that omits the interface must fill `state.wan` under that
    // key.
    QCoro::Task<WanStatus> wanStatus(QString iface = QStringLiteral("ether1")) override;
    QCoro::Task<std::optional<QString>> adminMacAddress() override;

    QCoro::Task<QList<RouterFileInfo>> listFiles() override;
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
    QCoro::Task<RemoteAccessSetup> enableRemoteAccess(bool rotatePassword,
                                                      QString apiUser = QStringLiteral("tavix-api")) override;

private:
    // Records one request, waits the latency and raises an injected failure or the closed error.
    QCoro::Task<> request(QString operation, QStringList args = {}, bool write = false);
    // Ids come from the `m_nextId` counter below.
    QString nextId();
    // These lookups return raw pointers into `State` lists. Adding to or removing from that list
    // may move its elements, so a pointer must not be kept across such a change.
    RouterHotspotUser *userById(const QString &id);
    RouterScriptInfo *script(const QString &name);
    RouterSchedulerInfo *scheduler(const QString &name);
    HotspotProfileInfo *profile(const QString &name);

    // `skip` counts matching requests still to be answered normally, and `times` counts the
    // failures left to raise. An `operation` of "*" matches any request, as `failNext` describes.
    struct Failure {
        QString operation;
        std::exception_ptr error;
        int times;
        int skip = 0;
    };
    // Queued failures from `failNext` and `failAfter`. `request()` consults them on every call
    // before answering.
    QList<Failure> m_failures;
    std::chrono::milliseconds m_latency{0};
    // Requests currently waiting out the latency. Together with `m_maxInFlight` it shows whether
    // callers issued requests concurrently.
    int m_inFlight = 0;
    int m_maxInFlight = 0;
    // Starting value for ids handed out by `nextId()`.
    int m_nextId = 0x100;
    int m_passwords = 0;
    bool m_demo = false;
    // Set by `close()`. Unless `m_worksAfterClose` is true, `request()` turns later operations
    // into the closed error.
    bool m_closed = false;
    bool m_worksAfterClose = false;
    int m_closeCount = 0;
    // Returned by `displayName()` until a test calls `setDisplayName`.
    QString m_displayName = QStringLiteral("router.test");
};

} // namespace tavix::mikrotik::test
