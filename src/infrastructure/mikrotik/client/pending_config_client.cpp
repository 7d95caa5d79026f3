#include "infrastructure/mikrotik/client/pending_config_client.h"

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

PendingConfigClient::PendingConfigClient(std::exception_ptr error)
    : m_error(std::move(error)) {}

QString PendingConfigClient::displayName() const {
    return m_error ? u"خطأ في الإعدادات"_s : u"جارٍ التحميل…"_s;
}

template <typename T> QCoro::Task<T> PendingConfigClient::fail() {
    if (!m_error) {
        throw MikroTikException(loadingText);
    }
    throw MikroTikException(errorText, std::nullopt, tavix::mikrotik::errorText(m_error));
    co_return T{};
}

template <> QCoro::Task<> PendingConfigClient::fail<void>() {
    if (!m_error) {
        throw MikroTikException(loadingText);
    }
    throw MikroTikException(errorText, std::nullopt, tavix::mikrotik::errorText(m_error));
    co_return;
}

QCoro::Task<> PendingConfigClient::ping() {
    return fail<void>();
}

QCoro::Task<RouterResource> PendingConfigClient::getSystemResource() {
    return fail<RouterResource>();
}

QCoro::Task<QString> PendingConfigClient::getSystemIdentity() {
    return fail<QString>();
}

QCoro::Task<RouterClock> PendingConfigClient::getSystemClock() {
    return fail<RouterClock>();
}

QCoro::Task<QString> PendingConfigClient::ensureNtp() {
    return fail<QString>();
}

QCoro::Task<> PendingConfigClient::rebootRouter() {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::resetAndRun(QString) {
    return fail<void>();
}

QCoro::Task<QList<TextRow>> PendingConfigClient::runCommandPath(QString, std::optional<TextRow>) {
    return fail<QList<TextRow>>();
}

QCoro::Task<QList<RouterHotspotUser>> PendingConfigClient::listHotspotUsers(bool) {
    return fail<QList<RouterHotspotUser>>();
}

QCoro::Task<QSet<QString>> PendingConfigClient::getHotspotUsernames() {
    return fail<QSet<QString>>();
}

QCoro::Task<QList<RouterHotspotUser>> PendingConfigClient::getHotspotUsersByNames(QStringList) {
    return fail<QList<RouterHotspotUser>>();
}

QCoro::Task<QStringList> PendingConfigClient::addHotspotUsers(QList<RouterHotspotUser>) {
    return fail<QStringList>();
}

QCoro::Task<> PendingConfigClient::updateHotspotUser(QString, HotspotUserUpdate) {
    return fail<void>();
}

QCoro::Task<RemoveUsersReport> PendingConfigClient::removeHotspotUsers(QStringList) {
    return fail<RemoveUsersReport>();
}

QCoro::Task<> PendingConfigClient::setHotspotUsersDisabled(QStringList, bool) {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::setHotspotUsersProfile(QStringList, QString) {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::resetHotspotUserCounters(QStringList) {
    return fail<void>();
}

QCoro::Task<QList<ActiveHotspotUser>> PendingConfigClient::getActiveUsers() {
    return fail<QList<ActiveHotspotUser>>();
}

QCoro::Task<> PendingConfigClient::disconnectActive(QString) {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::dropAllActive() {
    return fail<void>();
}

QCoro::Task<int> PendingConfigClient::resetMacCookie(QString) {
    return fail<int>();
}

QCoro::Task<RouterRefreshReport> PendingConfigClient::refreshRouter(bool, bool, bool, bool) {
    return fail<RouterRefreshReport>();
}

QCoro::Task<QStringList> PendingConfigClient::getHotspotProfiles() {
    return fail<QStringList>();
}

QCoro::Task<QList<HotspotProfileInfo>> PendingConfigClient::getHotspotProfileInfos() {
    return fail<QList<HotspotProfileInfo>>();
}

QCoro::Task<> PendingConfigClient::addHotspotProfile(HotspotProfileSpec) {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::updateHotspotProfile(QString, HotspotProfileSpec) {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::removeHotspotProfile(QString) {
    return fail<void>();
}

QCoro::Task<QList<HotspotServerDir>> PendingConfigClient::getHotspotServerDirs() {
    return fail<QList<HotspotServerDir>>();
}

QCoro::Task<> PendingConfigClient::setHotspotProfileHtmlDirectory(QString, QString) {
    return fail<void>();
}

QCoro::Task<QStringList> PendingConfigClient::getIpPools() {
    return fail<QStringList>();
}

QCoro::Task<QList<DhcpLease>> PendingConfigClient::getDhcpLeases() {
    return fail<QList<DhcpLease>>();
}

QCoro::Task<WanStatus> PendingConfigClient::wanStatus(QString) {
    return fail<WanStatus>();
}

QCoro::Task<std::optional<QString>> PendingConfigClient::adminMacAddress() {
    return fail<std::optional<QString>>();
}

QCoro::Task<QList<RouterFileInfo>> PendingConfigClient::listFiles() {
    return fail<QList<RouterFileInfo>>();
}

QCoro::Task<QString> PendingConfigClient::readTextFile(QString, qint64) {
    return fail<QString>();
}

QCoro::Task<> PendingConfigClient::removeFile(QString) {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::saveSystemBackup(QString, QString) {
    return fail<void>();
}

QCoro::Task<QList<RouterScriptInfo>> PendingConfigClient::getScripts(QStringList) {
    return fail<QList<RouterScriptInfo>>();
}

QCoro::Task<> PendingConfigClient::putScript(RouterScriptSpec) {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::removeScript(QString) {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::runScript(QString) {
    return fail<void>();
}

QCoro::Task<QList<RouterSchedulerInfo>> PendingConfigClient::getSchedulers(QStringList) {
    return fail<QList<RouterSchedulerInfo>>();
}

QCoro::Task<QList<RouterSchedulerInfo>> PendingConfigClient::listSchedulers() {
    return fail<QList<RouterSchedulerInfo>>();
}

QCoro::Task<> PendingConfigClient::putScheduler(RouterSchedulerSpec) {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::removeScheduler(QString) {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::setSchedulerDisabled(QString, bool) {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::ensureValidityEngine() {
    return fail<void>();
}

QCoro::Task<ValidityEngineStatus> PendingConfigClient::getValidityEngineStatus() {
    return fail<ValidityEngineStatus>();
}

QCoro::Task<QList<RouterLogEntry>> PendingConfigClient::getLogs(QStringList, int) {
    return fail<QList<RouterLogEntry>>();
}

QCoro::Task<> PendingConfigClient::blockDevice(QString, QString) {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::unblockDevice(QString) {
    return fail<void>();
}

QCoro::Task<QList<BlockedDevice>> PendingConfigClient::listBlockedDevices() {
    return fail<QList<BlockedDevice>>();
}

QCoro::Task<> PendingConfigClient::blockSite(QString) {
    return fail<void>();
}

QCoro::Task<> PendingConfigClient::unblockSite(QString) {
    return fail<void>();
}

QCoro::Task<QStringList> PendingConfigClient::listBlockedSites() {
    return fail<QStringList>();
}

QCoro::Task<> PendingConfigClient::setInternetBlocked(bool) {
    return fail<void>();
}

QCoro::Task<bool> PendingConfigClient::internetBlocked() {
    return fail<bool>();
}

QCoro::Task<TtlRuleStatus> PendingConfigClient::getTtlRuleStatus() {
    return fail<TtlRuleStatus>();
}

QCoro::Task<TtlRuleStatus> PendingConfigClient::setTtlRule(bool) {
    return fail<TtlRuleStatus>();
}

QCoro::Task<RemoteAccessStatus> PendingConfigClient::getRemoteAccess() {
    return fail<RemoteAccessStatus>();
}

QCoro::Task<RemoteAccessSetup> PendingConfigClient::enableRemoteAccess(bool, QString) {
    return fail<RemoteAccessSetup>();
}

} // namespace tavix::mikrotik
