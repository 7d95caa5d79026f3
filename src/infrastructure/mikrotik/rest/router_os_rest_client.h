#pragma once

#include "core/utils/app_clock.h"
#include "infrastructure/mikrotik/client_rules.h"
#include "infrastructure/mikrotik/mikrotik_client.h"
#include "infrastructure/mikrotik/net/cert_trust.h"
#include "infrastructure/mikrotik/net/router_http_client.h"
#include "infrastructure/mikrotik/router_address.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavix::mikrotik::rest {

// What a RouterOsRestClient is built from: the saved connection of one router. The port comes
// only from the address text (443 with TLS, 80 without, when none is typed).
struct RouterOsRestConfig {
    QString host;
    QString user;
    QString password;
    bool tls = false;
    // The stored HTTPS certificate fingerprint; empty for none.
    QString pinnedFingerprint;
    // Called once with the fingerprint pinned on first use, so the owner can store it.
    std::function<void(const QString &fingerprint)> onRestCertPinned;
    std::shared_ptr<AppClock> clock = AppClock::system();
    // The certificate authorities to trust instead of the system's (tests).
    std::optional<QList<QSslCertificate>> trustedAuthorities;
};

// A request other than a read left this computer and no answer came (the connection dropped
// or went silent): the router may have carried it out. A request that never left is a
// RouterConnectException, whatever its method.
class RestNoAnswerException : public MikroTikException {
public:
    using MikroTikException::MikroTikException;
};

// RestNoAnswerException because the time-out ran out. (A read that times out is a
// RouterConnectException of kind timeout.)
class RestTimeoutException : public RestNoAnswerException {
public:
    using RestNoAnswerException::RestNoAnswerException;
};

// MikroTikClient over the RouterOS REST API: JSON over HTTP or HTTPS under /rest with Basic
// authentication sent on every request. A request is never repeated. Operations run on the UI
// thread's event loop; the client must outlive the operations it runs (owners hold it by
// shared_ptr and close it when they let it go).
class RouterOsRestClient final : public MikroTikClient {
public:
    static constexpr std::chrono::milliseconds requestTimeout{20'000};
    static constexpr std::chrono::milliseconds heavyTimeout{45'000};
    static constexpr int bulkChunk = 100;
    static inline const QString badPathText = QStringLiteral("مسار الأمر غير صالح");

    explicit RouterOsRestClient(RouterOsRestConfig config);
    ~RouterOsRestClient() override;

    bool isDemo() const override { return false; }
    QString displayName() const override;
    void close() override;
    bool isClosed() const { return m_closed; }
    // The pin state: the connection settings screen shows the fingerprint last seen.
    const net::CertTrust &trust() const { return *m_trust; }

    // One request: `path` is the menu path without "/rest" ("/ip/hotspot/user/*1"), `query` a
    // ready query text. The decoded JSON reply, or undefined for an empty one. Failures arrive as
    // MikroTikException (RouterConnectException when this transport cannot reach the router).
    QCoro::Task<QJsonValue> send(QByteArray method, QString path, std::optional<QJsonObject> body = std::nullopt,
                                 QString query = QString(), bool heavy = false);
    // GET of a menu: its rows (the objects of the reply list).
    QCoro::Task<QList<RouterRow>> getList(QString path, QString query = QString(), bool heavy = false);
    // GET of one object (a singleton menu such as /system/resource).
    QCoro::Task<RouterRow> getMap(QString path);
    // The first row whose name is exactly `name`, or none (a heavy read).
    QCoro::Task<std::optional<RouterRow>> findByName(QString path, QString name, QString props);
    // The ".id" of the named row; 404 of ClientRules::missingItem when it is missing.
    QCoro::Task<QString> idOf(QString path, QString name, RouterItemKind kind);
    // Deletes the named row when there is one.
    QCoro::Task<> removeByName(QString path, QString name);
    // POST /ip/hotspot/user/<verb> for the ids, 100 per request, one after the other.
    QCoro::Task<> bulk(QString verb, QStringList ids, QJsonObject fields = {});

    // "name=<name>&.proplist=<props>", the name query-encoded.
    static QString byName(const QString &name, const QString &props);
    // The text cut to 200 characters followed by "…" when longer.
    static QString truncate(const QString &text);
    // Why this router serves no REST at `address`, and the address to type instead.
    static QString restUnavailableMessage(const RouterAddress &address);
    // A value placed in a path: percent-encoded as a URI component ("*" of ids kept).
    static QString pathValue(const QString &value);
    // A value placed in a query: letters, digits and "-._~" kept, a space as "+".
    static QString queryValue(const QString &value);
    // The Authorization header value for the login.
    static QByteArray basicAuthorization(const QString &user, const QString &password);
    // The path when it stays below /rest: starts with "/", no "." or ".." segment, no
    // backslash, no encoded separator, no query or fragment; throws MikroTikException otherwise.
    static QString checkedPath(const QString &path);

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
    QCoro::Task<WanStatus> wanStatus(QString iface = QStringLiteral("ether1")) override;
    QCoro::Task<std::optional<QString>> adminMacAddress() override;

    // Files, scripts, schedulers, the validity engine and logs.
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
    QCoro::Task<RemoteAccessSetup> enableRemoteAccess(bool rotatePassword,
                                                      QString apiUser = QStringLiteral("tavix-api")) override;

private:
    QString label() const;
    QCoro::Task<std::optional<QString>> readChunk(QString name, qint64 offset, qint64 size);
    QCoro::Task<QString> readWholeFile(QString name);
    QCoro::Task<QList<RouterRow>> blockedBindings(QString mac);
    QCoro::Task<QList<RouterRow>> ownSiteRows();
    QCoro::Task<QList<RouterRow>> ownCutRules();
    QCoro::Task<QList<RouterRow>> ownTtlRules();
    QCoro::Task<QStringList> hotspotInterfaces();
    QCoro::Task<> setClockFromComputer();
    // Deletes every row of the menu one by one; a failure ends it with a report line.
    QCoro::Task<int> removeAllRows(QString path, QString label, QStringList *errors);
    QCoro::Task<RouterRow> firstRowOrEmpty(QString path);
    [[noreturn]] void throwUnexpected(const QString &path, const QJsonValue &reply) const;

    RouterOsRestConfig m_config;
    std::optional<RouterAddress> m_address;
    QString m_addressError;
    std::shared_ptr<net::CertTrust> m_trust;
    std::unique_ptr<net::RouterHttpClient> m_http;
    bool m_closed = false;
};

} // namespace tavix::mikrotik::rest
