// Operations of MikroTikClient that this client does not carry over REST yet.

#include "infrastructure/mikrotik/rest/router_os_rest_client.h"

namespace tavix::mikrotik::rest {

namespace {

// Builds an already-failing task of any result type. The co_return after the throw is never
// reached; it makes the body a coroutine, so the exception goes to the task's promise instead of
// leaving the call as an ordinary throw. The caller meets it when awaiting.
template <typename T> QCoro::Task<T> notYet() {
    throw MikroTikException(RouterOsRestClient::unsupportedText);
    co_return T{};
}

// This separate specialization exists because co_return T{} cannot be written with T as void; the
// bare co_return plays the same part for tasks with no result.
template <> QCoro::Task<> notYet<void>() {
    throw MikroTikException(RouterOsRestClient::unsupportedText);
    co_return;
}

} // namespace

// Each method below ignores its arguments, which are left unnamed, and returns notYet's task
// directly without awaiting it. None of them sends a request, and each fails with unsupportedText
// once awaited.
QCoro::Task<QList<RouterHotspotUser>> RouterOsRestClient::listHotspotUsers(bool) {
    return notYet<QList<RouterHotspotUser>>();
}

QCoro::Task<QSet<QString>> RouterOsRestClient::getHotspotUsernames() {
    return notYet<QSet<QString>>();
}

QCoro::Task<QList<RouterHotspotUser>> RouterOsRestClient::getHotspotUsersByNames(QStringList) {
    return notYet<QList<RouterHotspotUser>>();
}

QCoro::Task<QStringList> RouterOsRestClient::addHotspotUsers(QList<RouterHotspotUser>) {
    return notYet<QStringList>();
}

QCoro::Task<> RouterOsRestClient::updateHotspotUser(QString, HotspotUserUpdate) {
    return notYet<void>();
}

QCoro::Task<RemoveUsersReport> RouterOsRestClient::removeHotspotUsers(QStringList) {
    return notYet<RemoveUsersReport>();
}

QCoro::Task<> RouterOsRestClient::setHotspotUsersDisabled(QStringList, bool) {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::setHotspotUsersProfile(QStringList, QString) {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::resetHotspotUserCounters(QStringList) {
    return notYet<void>();
}

QCoro::Task<QList<ActiveHotspotUser>> RouterOsRestClient::getActiveUsers() {
    return notYet<QList<ActiveHotspotUser>>();
}

QCoro::Task<> RouterOsRestClient::disconnectActive(QString) {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::dropAllActive() {
    return notYet<void>();
}

// Even with an int result no count is produced; the task holds only the exception.
QCoro::Task<int> RouterOsRestClient::resetMacCookie(QString) {
    return notYet<int>();
}

// The four flags are ignored like every other argument here, so no partial refresh runs either.
QCoro::Task<RouterRefreshReport> RouterOsRestClient::refreshRouter(bool, bool, bool, bool) {
    return notYet<RouterRefreshReport>();
}

QCoro::Task<RouterClock> RouterOsRestClient::getSystemClock() {
    return notYet<RouterClock>();
}

QCoro::Task<QString> RouterOsRestClient::ensureNtp() {
    return notYet<QString>();
}

QCoro::Task<> RouterOsRestClient::rebootRouter() {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::resetAndRun(QString) {
    return notYet<void>();
}

QCoro::Task<QList<TextRow>> RouterOsRestClient::runCommandPath(QString, std::optional<TextRow>) {
    return notYet<QList<TextRow>>();
}

QCoro::Task<QStringList> RouterOsRestClient::getHotspotProfiles() {
    return notYet<QStringList>();
}

QCoro::Task<QList<HotspotProfileInfo>> RouterOsRestClient::getHotspotProfileInfos() {
    return notYet<QList<HotspotProfileInfo>>();
}

QCoro::Task<> RouterOsRestClient::addHotspotProfile(HotspotProfileSpec) {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::updateHotspotProfile(QString, HotspotProfileSpec) {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::removeHotspotProfile(QString) {
    return notYet<void>();
}

QCoro::Task<QList<HotspotServerDir>> RouterOsRestClient::getHotspotServerDirs() {
    return notYet<QList<HotspotServerDir>>();
}

QCoro::Task<> RouterOsRestClient::setHotspotProfileHtmlDirectory(QString, QString) {
    return notYet<void>();
}

QCoro::Task<QStringList> RouterOsRestClient::getIpPools() {
    return notYet<QStringList>();
}

QCoro::Task<QList<DhcpLease>> RouterOsRestClient::getDhcpLeases() {
    return notYet<QList<DhcpLease>>();
}

QCoro::Task<WanStatus> RouterOsRestClient::wanStatus(QString) {
    return notYet<WanStatus>();
}

// The optional result is never std::nullopt here; the task always ends in the exception rather
// than in an empty value.
QCoro::Task<std::optional<QString>> RouterOsRestClient::adminMacAddress() {
    return notYet<std::optional<QString>>();
}

QCoro::Task<QList<RouterFileInfo>> RouterOsRestClient::listFiles() {
    return notYet<QList<RouterFileInfo>>();
}

QCoro::Task<QString> RouterOsRestClient::readTextFile(QString, qint64) {
    return notYet<QString>();
}

QCoro::Task<> RouterOsRestClient::removeFile(QString) {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::saveSystemBackup(QString, QString) {
    return notYet<void>();
}

QCoro::Task<QList<RouterScriptInfo>> RouterOsRestClient::getScripts(QStringList) {
    return notYet<QList<RouterScriptInfo>>();
}

QCoro::Task<> RouterOsRestClient::putScript(RouterScriptSpec) {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::removeScript(QString) {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::runScript(QString) {
    return notYet<void>();
}

QCoro::Task<QList<RouterSchedulerInfo>> RouterOsRestClient::getSchedulers(QStringList) {
    return notYet<QList<RouterSchedulerInfo>>();
}

QCoro::Task<QList<RouterSchedulerInfo>> RouterOsRestClient::listSchedulers() {
    return notYet<QList<RouterSchedulerInfo>>();
}

QCoro::Task<> RouterOsRestClient::putScheduler(RouterSchedulerSpec) {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::removeScheduler(QString) {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::setSchedulerDisabled(QString, bool) {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::ensureValidityEngine() {
    return notYet<void>();
}

QCoro::Task<ValidityEngineStatus> RouterOsRestClient::getValidityEngineStatus() {
    return notYet<ValidityEngineStatus>();
}

QCoro::Task<QList<RouterLogEntry>> RouterOsRestClient::getLogs(QStringList, int) {
    return notYet<QList<RouterLogEntry>>();
}

QCoro::Task<> RouterOsRestClient::blockDevice(QString, QString) {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::unblockDevice(QString) {
    return notYet<void>();
}

QCoro::Task<QList<BlockedDevice>> RouterOsRestClient::listBlockedDevices() {
    return notYet<QList<BlockedDevice>>();
}

QCoro::Task<> RouterOsRestClient::blockSite(QString) {
    return notYet<void>();
}

QCoro::Task<> RouterOsRestClient::unblockSite(QString) {
    return notYet<void>();
}

QCoro::Task<QStringList> RouterOsRestClient::listBlockedSites() {
    return notYet<QStringList>();
}

QCoro::Task<> RouterOsRestClient::setInternetBlocked(bool) {
    return notYet<void>();
}

// No blocked state is reported, not even false; awaiting raises the unsupported-operation
// exception.
QCoro::Task<bool> RouterOsRestClient::internetBlocked() {
    return notYet<bool>();
}

QCoro::Task<TtlRuleStatus> RouterOsRestClient::getTtlRuleStatus() {
    return notYet<TtlRuleStatus>();
}

QCoro::Task<TtlRuleStatus> RouterOsRestClient::setTtlRule(bool) {
    return notYet<TtlRuleStatus>();
}

QCoro::Task<RemoteAccessStatus> RouterOsRestClient::getRemoteAccess() {
    return notYet<RemoteAccessStatus>();
}

QCoro::Task<RemoteAccessSetup> RouterOsRestClient::enableRemoteAccess(bool, QString) {
    return notYet<RemoteAccessSetup>();
}

} // namespace tavix::mikrotik::rest
