// Operations of MikroTikClient that this client does not carry over the API yet.

#include "infrastructure/mikrotik/api/router_os_api_client.h"

namespace tavix::mikrotik::api {

namespace {

// Gives each operation listed here a body that fails at once: every method forwards to notYet,
// whose coroutine throws MikroTikException carrying RouterOsApiClient::unsupportedText. The throw
// sits inside a coroutine body, so under coroutine rules it goes to the task's promise instead of
// leaving the call, and it reaches the caller when the returned task is awaited. The primary
// template serves every value type. The co_return T{} after the throw is never reached; it only
// makes the body a coroutine with the right result type. No state is shared, nothing is sent to
// the router, and no call order matters.
template <typename T> QCoro::Task<T> notYet() {
    throw MikroTikException(RouterOsApiClient::unsupportedText);
    co_return T{};
}

// void needs its own specialization because T{} cannot form a void value, and a Task<> coroutine
// must end with a bare co_return. Otherwise it behaves exactly like the primary template.
template <> QCoro::Task<> notYet<void>() {
    throw MikroTikException(RouterOsApiClient::unsupportedText);
    co_return;
}

} // namespace

// Methods returning QCoro::Task<> use notYet<void>. Every other method names its exact result
// type, because a Task of one type does not stand in for a Task of another.
QCoro::Task<> RouterOsApiClient::ping() {
    return notYet<void>();
}

QCoro::Task<RouterResource> RouterOsApiClient::getSystemResource() {
    return notYet<RouterResource>();
}

QCoro::Task<QString> RouterOsApiClient::getSystemIdentity() {
    return notYet<QString>();
}

QCoro::Task<RouterClock> RouterOsApiClient::getSystemClock() {
    return notYet<RouterClock>();
}

QCoro::Task<QString> RouterOsApiClient::ensureNtp() {
    return notYet<QString>();
}

// No command reaches the router, so a reboot requested through this client leaves the router
// running; only the exception tells the caller.
QCoro::Task<> RouterOsApiClient::rebootRouter() {
    return notYet<void>();
}

QCoro::Task<> RouterOsApiClient::resetAndRun(QString) {
    return notYet<void>();
}

QCoro::Task<QList<TextRow>> RouterOsApiClient::runCommandPath(QString, std::optional<TextRow>) {
    return notYet<QList<TextRow>>();
}

QCoro::Task<RouterRefreshReport> RouterOsApiClient::refreshRouter(bool, bool, bool, bool) {
    return notYet<RouterRefreshReport>();
}

QCoro::Task<QStringList> RouterOsApiClient::getHotspotProfiles() {
    return notYet<QStringList>();
}

QCoro::Task<QList<HotspotProfileInfo>> RouterOsApiClient::getHotspotProfileInfos() {
    return notYet<QList<HotspotProfileInfo>>();
}

QCoro::Task<> RouterOsApiClient::addHotspotProfile(HotspotProfileSpec) {
    return notYet<void>();
}

QCoro::Task<> RouterOsApiClient::updateHotspotProfile(QString, HotspotProfileSpec) {
    return notYet<void>();
}

QCoro::Task<> RouterOsApiClient::removeHotspotProfile(QString) {
    return notYet<void>();
}

QCoro::Task<QList<HotspotServerDir>> RouterOsApiClient::getHotspotServerDirs() {
    return notYet<QList<HotspotServerDir>>();
}

QCoro::Task<> RouterOsApiClient::setHotspotProfileHtmlDirectory(QString, QString) {
    return notYet<void>();
}

QCoro::Task<QStringList> RouterOsApiClient::getIpPools() {
    return notYet<QStringList>();
}

QCoro::Task<QList<DhcpLease>> RouterOsApiClient::getDhcpLeases() {
    return notYet<QList<DhcpLease>>();
}

QCoro::Task<WanStatus> RouterOsApiClient::wanStatus(QString) {
    return notYet<WanStatus>();
}

// This task never yields a value, not even std::nullopt, so callers cannot read an absent result
// as "no MAC found".
QCoro::Task<std::optional<QString>> RouterOsApiClient::adminMacAddress() {
    return notYet<std::optional<QString>>();
}

QCoro::Task<QList<RouterFileInfo>> RouterOsApiClient::listFiles() {
    return notYet<QList<RouterFileInfo>>();
}

QCoro::Task<QString> RouterOsApiClient::readTextFile(QString, qint64) {
    return notYet<QString>();
}

QCoro::Task<> RouterOsApiClient::removeFile(QString) {
    return notYet<void>();
}

QCoro::Task<> RouterOsApiClient::saveSystemBackup(QString, QString) {
    return notYet<void>();
}

QCoro::Task<QList<RouterScriptInfo>> RouterOsApiClient::getScripts(QStringList) {
    return notYet<QList<RouterScriptInfo>>();
}

QCoro::Task<> RouterOsApiClient::putScript(RouterScriptSpec) {
    return notYet<void>();
}

QCoro::Task<> RouterOsApiClient::removeScript(QString) {
    return notYet<void>();
}

QCoro::Task<> RouterOsApiClient::runScript(QString) {
    return notYet<void>();
}

QCoro::Task<QList<RouterSchedulerInfo>> RouterOsApiClient::getSchedulers(QStringList) {
    return notYet<QList<RouterSchedulerInfo>>();
}

QCoro::Task<QList<RouterSchedulerInfo>> RouterOsApiClient::listSchedulers() {
    return notYet<QList<RouterSchedulerInfo>>();
}

QCoro::Task<> RouterOsApiClient::putScheduler(RouterSchedulerSpec) {
    return notYet<void>();
}

QCoro::Task<> RouterOsApiClient::removeScheduler(QString) {
    return notYet<void>();
}

QCoro::Task<> RouterOsApiClient::setSchedulerDisabled(QString, bool) {
    return notYet<void>();
}

QCoro::Task<> RouterOsApiClient::ensureValidityEngine() {
    return notYet<void>();
}

QCoro::Task<ValidityEngineStatus> RouterOsApiClient::getValidityEngineStatus() {
    return notYet<ValidityEngineStatus>();
}

QCoro::Task<QList<RouterLogEntry>> RouterOsApiClient::getLogs(QStringList, int) {
    return notYet<QList<RouterLogEntry>>();
}

QCoro::Task<> RouterOsApiClient::blockDevice(QString, QString) {
    return notYet<void>();
}

QCoro::Task<> RouterOsApiClient::unblockDevice(QString) {
    return notYet<void>();
}

QCoro::Task<QList<BlockedDevice>> RouterOsApiClient::listBlockedDevices() {
    return notYet<QList<BlockedDevice>>();
}

QCoro::Task<> RouterOsApiClient::blockSite(QString) {
    return notYet<void>();
}

QCoro::Task<> RouterOsApiClient::unblockSite(QString) {
    return notYet<void>();
}

QCoro::Task<QStringList> RouterOsApiClient::listBlockedSites() {
    return notYet<QStringList>();
}

QCoro::Task<> RouterOsApiClient::setInternetBlocked(bool) {
    return notYet<void>();
}

QCoro::Task<bool> RouterOsApiClient::internetBlocked() {
    return notYet<bool>();
}

QCoro::Task<TtlRuleStatus> RouterOsApiClient::getTtlRuleStatus() {
    return notYet<TtlRuleStatus>();
}

QCoro::Task<TtlRuleStatus> RouterOsApiClient::setTtlRule(bool) {
    return notYet<TtlRuleStatus>();
}

QCoro::Task<RemoteAccessStatus> RouterOsApiClient::getRemoteAccess() {
    return notYet<RemoteAccessStatus>();
}

// The last stub works like the rest: no RemoteAccessSetup is ever produced, and awaiting the task
// gives only the unsupportedText failure.
QCoro::Task<RemoteAccessSetup> RouterOsApiClient::enableRemoteAccess(bool, QString) {
    return notYet<RemoteAccessSetup>();
}

} // namespace tavix::mikrotik::api
