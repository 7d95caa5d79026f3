#include "infrastructure/mikrotik/client/lock_guarded_client.h"

#include "core/security/emergency_lock.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

LockGuardedMikroTikClient::LockGuardedMikroTikClient(std::shared_ptr<MikroTikClient> inner, LockSource lock)
    : m_inner(std::move(inner))
    , m_lock(std::move(lock)) {}

bool LockGuardedMikroTikClient::changesState(const QString &path, const std::optional<TextRow> &params) {
    static const QRegularExpression trailingSlashes(u"/+$"_s);
    QString trimmed = path.trimmed();
    trimmed.remove(trailingSlashes);
    const QString verb = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
    static const QStringList readVerbs{u"print"_s, u"get"_s, u"getall"_s};
    // A listing can still write a file on the router ("print file=...").
    const bool writesFile = params && (params->contains(u"file"_s) || params->contains(u"=file"_s));
    return !readVerbs.contains(verb) || writesFile;
}

QCoro::Task<> LockGuardedMikroTikClient::check(QString action) {
    const std::shared_ptr<security::EmergencyLock> lock = m_lock();
    co_await lock->ensureUnlocked(action);
}

QCoro::Task<> LockGuardedMikroTikClient::ping() {
    return m_inner->ping();
}

QCoro::Task<RouterResource> LockGuardedMikroTikClient::getSystemResource() {
    return m_inner->getSystemResource();
}

QCoro::Task<QString> LockGuardedMikroTikClient::getSystemIdentity() {
    return m_inner->getSystemIdentity();
}

QCoro::Task<RouterClock> LockGuardedMikroTikClient::getSystemClock() {
    return m_inner->getSystemClock();
}

QCoro::Task<QString> LockGuardedMikroTikClient::ensureNtp() {
    co_await check(u"تفعيل NTP"_s);
    co_return co_await m_inner->ensureNtp();
}

QCoro::Task<> LockGuardedMikroTikClient::rebootRouter() {
    co_await check(u"إعادة تشغيل الراوتر"_s);
    co_await m_inner->rebootRouter();
}

QCoro::Task<> LockGuardedMikroTikClient::resetAndRun(QString fileName) {
    co_await check(u"برمجة الراوتر من الصفر"_s);
    co_await m_inner->resetAndRun(fileName);
}

QCoro::Task<QList<TextRow>> LockGuardedMikroTikClient::runCommandPath(QString path, std::optional<TextRow> params) {
    if (changesState(path, params)) {
        co_await check(commandAction);
    }
    co_return co_await m_inner->runCommandPath(path, params);
}

QCoro::Task<QList<RouterHotspotUser>> LockGuardedMikroTikClient::listHotspotUsers(bool includePasswords) {
    return m_inner->listHotspotUsers(includePasswords);
}

QCoro::Task<QSet<QString>> LockGuardedMikroTikClient::getHotspotUsernames() {
    return m_inner->getHotspotUsernames();
}

QCoro::Task<QList<RouterHotspotUser>> LockGuardedMikroTikClient::getHotspotUsersByNames(QStringList names) {
    return m_inner->getHotspotUsersByNames(names);
}

QCoro::Task<QStringList> LockGuardedMikroTikClient::addHotspotUsers(QList<RouterHotspotUser> users) {
    co_await check(u"إضافة مستخدمين للراوتر"_s);
    co_return co_await m_inner->addHotspotUsers(users);
}

QCoro::Task<> LockGuardedMikroTikClient::updateHotspotUser(QString id, HotspotUserUpdate update) {
    co_await check(u"تعديل مستخدم على الراوتر"_s);
    co_await m_inner->updateHotspotUser(id, update);
}

QCoro::Task<RemoveUsersReport> LockGuardedMikroTikClient::removeHotspotUsers(QStringList names) {
    co_await check(u"حذف مستخدمين من الراوتر"_s);
    co_return co_await m_inner->removeHotspotUsers(names);
}

QCoro::Task<> LockGuardedMikroTikClient::setHotspotUsersDisabled(QStringList ids, bool disabled) {
    co_await check(disabled ? u"تعطيل مستخدمين"_s : u"تفعيل مستخدمين"_s);
    co_await m_inner->setHotspotUsersDisabled(ids, disabled);
}

QCoro::Task<> LockGuardedMikroTikClient::setHotspotUsersProfile(QStringList ids, QString profile) {
    co_await check(u"تغيير بروفايل مستخدمين"_s);
    co_await m_inner->setHotspotUsersProfile(ids, profile);
}

QCoro::Task<> LockGuardedMikroTikClient::resetHotspotUserCounters(QStringList ids) {
    co_await check(u"تصفير عدّادات مستخدمين"_s);
    co_await m_inner->resetHotspotUserCounters(ids);
}

QCoro::Task<QList<ActiveHotspotUser>> LockGuardedMikroTikClient::getActiveUsers() {
    return m_inner->getActiveUsers();
}

QCoro::Task<> LockGuardedMikroTikClient::disconnectActive(QString sessionId) {
    co_await check(u"فصل مستخدم"_s);
    co_await m_inner->disconnectActive(sessionId);
}

QCoro::Task<> LockGuardedMikroTikClient::dropAllActive() {
    co_await check(u"فصل كل المتصلين"_s);
    co_await m_inner->dropAllActive();
}

QCoro::Task<int> LockGuardedMikroTikClient::resetMacCookie(QString macAddress) {
    co_await check(u"إعادة تعيين MAC Cookie"_s);
    co_return co_await m_inner->resetMacCookie(macAddress);
}

QCoro::Task<RouterRefreshReport> LockGuardedMikroTikClient::refreshRouter(bool sessions, bool connections, bool cookies, bool dns) {
    co_await check(u"تنشيط الراوتر"_s);
    co_return co_await m_inner->refreshRouter(sessions, connections, cookies, dns);
}

QCoro::Task<QStringList> LockGuardedMikroTikClient::getHotspotProfiles() {
    return m_inner->getHotspotProfiles();
}

QCoro::Task<QList<HotspotProfileInfo>> LockGuardedMikroTikClient::getHotspotProfileInfos() {
    return m_inner->getHotspotProfileInfos();
}

QCoro::Task<> LockGuardedMikroTikClient::addHotspotProfile(HotspotProfileSpec spec) {
    co_await check(u"إنشاء بروفايل على الراوتر"_s);
    co_await m_inner->addHotspotProfile(spec);
}

QCoro::Task<> LockGuardedMikroTikClient::updateHotspotProfile(QString currentName, HotspotProfileSpec spec) {
    co_await check(u"تعديل بروفايل على الراوتر"_s);
    co_await m_inner->updateHotspotProfile(currentName, spec);
}

QCoro::Task<> LockGuardedMikroTikClient::removeHotspotProfile(QString name) {
    co_await check(u"حذف بروفايل من الراوتر"_s);
    co_await m_inner->removeHotspotProfile(name);
}

QCoro::Task<QList<HotspotServerDir>> LockGuardedMikroTikClient::getHotspotServerDirs() {
    return m_inner->getHotspotServerDirs();
}

QCoro::Task<> LockGuardedMikroTikClient::setHotspotProfileHtmlDirectory(QString serverProfile, QString folder) {
    co_await check(u"تعديل مجلد صفحات الهوتسبوت على الراوتر"_s);
    co_await m_inner->setHotspotProfileHtmlDirectory(serverProfile, folder);
}

QCoro::Task<QStringList> LockGuardedMikroTikClient::getIpPools() {
    return m_inner->getIpPools();
}

QCoro::Task<QList<DhcpLease>> LockGuardedMikroTikClient::getDhcpLeases() {
    return m_inner->getDhcpLeases();
}

QCoro::Task<WanStatus> LockGuardedMikroTikClient::wanStatus(QString iface) {
    return m_inner->wanStatus(iface);
}

QCoro::Task<std::optional<QString>> LockGuardedMikroTikClient::adminMacAddress() {
    return m_inner->adminMacAddress();
}

QCoro::Task<QList<RouterFileInfo>> LockGuardedMikroTikClient::listFiles() {
    return m_inner->listFiles();
}

QCoro::Task<QString> LockGuardedMikroTikClient::readTextFile(QString name, qint64 maxBytes) {
    return m_inner->readTextFile(name, maxBytes);
}

QCoro::Task<> LockGuardedMikroTikClient::removeFile(QString name) {
    co_await check(u"حذف ملف من الراوتر"_s);
    co_await m_inner->removeFile(name);
}

QCoro::Task<> LockGuardedMikroTikClient::saveSystemBackup(QString name, QString password) {
    co_await check(u"نسخة احتياطية على الراوتر"_s);
    co_await m_inner->saveSystemBackup(name, password);
}

QCoro::Task<QList<RouterScriptInfo>> LockGuardedMikroTikClient::getScripts(QStringList names) {
    return m_inner->getScripts(names);
}

QCoro::Task<> LockGuardedMikroTikClient::putScript(RouterScriptSpec spec) {
    co_await check(u"تثبيت سكربت على الراوتر"_s);
    co_await m_inner->putScript(spec);
}

QCoro::Task<> LockGuardedMikroTikClient::removeScript(QString name) {
    co_await check(u"حذف سكربت من الراوتر"_s);
    co_await m_inner->removeScript(name);
}

QCoro::Task<> LockGuardedMikroTikClient::runScript(QString name) {
    co_await check(u"تشغيل سكربت على الراوتر"_s);
    co_await m_inner->runScript(name);
}

QCoro::Task<QList<RouterSchedulerInfo>> LockGuardedMikroTikClient::getSchedulers(QStringList names) {
    return m_inner->getSchedulers(names);
}

QCoro::Task<QList<RouterSchedulerInfo>> LockGuardedMikroTikClient::listSchedulers() {
    return m_inner->listSchedulers();
}

QCoro::Task<> LockGuardedMikroTikClient::putScheduler(RouterSchedulerSpec spec) {
    co_await check(u"تثبيت مجدول على الراوتر"_s);
    co_await m_inner->putScheduler(spec);
}

QCoro::Task<> LockGuardedMikroTikClient::removeScheduler(QString name) {
    co_await check(u"حذف مجدول من الراوتر"_s);
    co_await m_inner->removeScheduler(name);
}

QCoro::Task<> LockGuardedMikroTikClient::setSchedulerDisabled(QString name, bool disabled) {
    co_await check(disabled ? u"تعطيل مجدول"_s : u"تفعيل مجدول"_s);
    co_await m_inner->setSchedulerDisabled(name, disabled);
}

QCoro::Task<> LockGuardedMikroTikClient::ensureValidityEngine() {
    co_await check(u"تثبيت محرك الصلاحية المتواصلة"_s);
    co_await m_inner->ensureValidityEngine();
}

QCoro::Task<ValidityEngineStatus> LockGuardedMikroTikClient::getValidityEngineStatus() {
    return m_inner->getValidityEngineStatus();
}

QCoro::Task<QList<RouterLogEntry>> LockGuardedMikroTikClient::getLogs(QStringList keywords, int limit) {
    return m_inner->getLogs(keywords, limit);
}

QCoro::Task<> LockGuardedMikroTikClient::blockDevice(QString macAddress, QString comment) {
    co_await check(u"حظر جهاز نهائياً"_s);
    co_await m_inner->blockDevice(macAddress, comment);
}

QCoro::Task<> LockGuardedMikroTikClient::unblockDevice(QString macAddress) {
    co_await check(u"رفع حظر جهاز"_s);
    co_await m_inner->unblockDevice(macAddress);
}

QCoro::Task<QList<BlockedDevice>> LockGuardedMikroTikClient::listBlockedDevices() {
    return m_inner->listBlockedDevices();
}

QCoro::Task<> LockGuardedMikroTikClient::blockSite(QString site) {
    co_await check(u"حظر موقع"_s);
    co_await m_inner->blockSite(site);
}

QCoro::Task<> LockGuardedMikroTikClient::unblockSite(QString site) {
    co_await check(u"رفع حظر موقع"_s);
    co_await m_inner->unblockSite(site);
}

QCoro::Task<QStringList> LockGuardedMikroTikClient::listBlockedSites() {
    return m_inner->listBlockedSites();
}

QCoro::Task<> LockGuardedMikroTikClient::setInternetBlocked(bool blocked) {
    co_await check(blocked ? u"قطع الإنترنت العام"_s : u"إعادة الإنترنت العام"_s);
    co_await m_inner->setInternetBlocked(blocked);
}

QCoro::Task<bool> LockGuardedMikroTikClient::internetBlocked() {
    return m_inner->internetBlocked();
}

QCoro::Task<TtlRuleStatus> LockGuardedMikroTikClient::getTtlRuleStatus() {
    return m_inner->getTtlRuleStatus();
}

QCoro::Task<TtlRuleStatus> LockGuardedMikroTikClient::setTtlRule(bool enabled) {
    co_await check(u"تعديل قاعدة TTL"_s);
    co_return co_await m_inner->setTtlRule(enabled);
}

QCoro::Task<RemoteAccessStatus> LockGuardedMikroTikClient::getRemoteAccess() {
    return m_inner->getRemoteAccess();
}

QCoro::Task<RemoteAccessSetup> LockGuardedMikroTikClient::enableRemoteAccess(bool rotatePassword, QString apiUser) {
    co_await check(u"تهيئة الوصول عن بُعد"_s);
    co_return co_await m_inner->enableRemoteAccess(rotatePassword, apiUser);
}

} // namespace tavix::mikrotik
