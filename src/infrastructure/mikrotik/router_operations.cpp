#include "infrastructure/mikrotik/router_operations.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

namespace {

RouterOpInfo read(RouterOp op, QString name) {
    return {op, std::move(name), false, true, QString(), QString()};
}

RouterOpInfo write(RouterOp op, QString name, QString action, QString actionWhenNo = QString()) {
    return {op, std::move(name), true, false, std::move(action), std::move(actionWhenNo)};
}

RouterOpInfo repeatableWrite(RouterOp op, QString name, QString action, QString actionWhenNo = QString()) {
    return {op, std::move(name), true, true, std::move(action), std::move(actionWhenNo)};
}

QList<RouterOpInfo> buildTable() {
    using O = RouterOp;
    return {
        read(O::ping, u"ping"_s),
        read(O::getSystemResource, u"getSystemResource"_s),
        read(O::getSystemIdentity, u"getSystemIdentity"_s),
        read(O::getSystemClock, u"getSystemClock"_s),
        write(O::ensureNtp, u"ensureNtp"_s, u"تفعيل NTP"_s),
        write(O::rebootRouter, u"rebootRouter"_s, u"إعادة تشغيل الراوتر"_s),
        write(O::resetAndRun, u"resetAndRun"_s, u"برمجة الراوتر من الصفر"_s),
        write(O::runCommandPath, u"runCommandPath"_s, u"تنفيذ أمر على الراوتر"_s),
        read(O::listHotspotUsers, u"listHotspotUsers"_s),
        read(O::getHotspotUsernames, u"getHotspotUsernames"_s),
        read(O::getHotspotUsersByNames, u"getHotspotUsersByNames"_s),
        write(O::addHotspotUsers, u"addHotspotUsers"_s, u"إضافة مستخدمين للراوتر"_s),
        repeatableWrite(O::updateHotspotUser, u"updateHotspotUser"_s, u"تعديل مستخدم على الراوتر"_s),
        write(O::removeHotspotUsers, u"removeHotspotUsers"_s, u"حذف مستخدمين من الراوتر"_s),
        repeatableWrite(O::setHotspotUsersDisabled, u"setHotspotUsersDisabled"_s, u"تعطيل مستخدمين"_s,
                        u"تفعيل مستخدمين"_s),
        repeatableWrite(O::setHotspotUsersProfile, u"setHotspotUsersProfile"_s, u"تغيير بروفايل مستخدمين"_s),
        write(O::resetHotspotUserCounters, u"resetHotspotUserCounters"_s, u"تصفير عدّادات مستخدمين"_s),
        read(O::getActiveUsers, u"getActiveUsers"_s),
        write(O::disconnectActive, u"disconnectActive"_s, u"فصل مستخدم"_s),
        write(O::dropAllActive, u"dropAllActive"_s, u"فصل كل المتصلين"_s),
        write(O::resetMacCookie, u"resetMacCookie"_s, u"إعادة تعيين MAC Cookie"_s),
        write(O::refreshRouter, u"refreshRouter"_s, u"تنشيط الراوتر"_s),
        read(O::getHotspotProfiles, u"getHotspotProfiles"_s),
        read(O::getHotspotProfileInfos, u"getHotspotProfileInfos"_s),
        write(O::addHotspotProfile, u"addHotspotProfile"_s, u"إنشاء بروفايل على الراوتر"_s),
        repeatableWrite(O::updateHotspotProfile, u"updateHotspotProfile"_s, u"تعديل بروفايل على الراوتر"_s),
        write(O::removeHotspotProfile, u"removeHotspotProfile"_s, u"حذف بروفايل من الراوتر"_s),
        read(O::getHotspotServerDirs, u"getHotspotServerDirs"_s),
        repeatableWrite(O::setHotspotProfileHtmlDirectory, u"setHotspotProfileHtmlDirectory"_s,
                        u"تعديل مجلد صفحات الهوتسبوت على الراوتر"_s),
        read(O::getIpPools, u"getIpPools"_s),
        read(O::getDhcpLeases, u"getDhcpLeases"_s),
        read(O::wanStatus, u"wanStatus"_s),
        read(O::adminMacAddress, u"adminMacAddress"_s),
        read(O::listFiles, u"listFiles"_s),
        read(O::readTextFile, u"readTextFile"_s),
        write(O::removeFile, u"removeFile"_s, u"حذف ملف من الراوتر"_s),
        write(O::saveSystemBackup, u"saveSystemBackup"_s, u"نسخة احتياطية على الراوتر"_s),
        read(O::getScripts, u"getScripts"_s),
        repeatableWrite(O::putScript, u"putScript"_s, u"تثبيت سكربت على الراوتر"_s),
        write(O::removeScript, u"removeScript"_s, u"حذف سكربت من الراوتر"_s),
        write(O::runScript, u"runScript"_s, u"تشغيل سكربت على الراوتر"_s),
        read(O::getSchedulers, u"getSchedulers"_s),
        read(O::listSchedulers, u"listSchedulers"_s),
        repeatableWrite(O::putScheduler, u"putScheduler"_s, u"تثبيت مجدول على الراوتر"_s),
        write(O::removeScheduler, u"removeScheduler"_s, u"حذف مجدول من الراوتر"_s),
        repeatableWrite(O::setSchedulerDisabled, u"setSchedulerDisabled"_s, u"تعطيل مجدول"_s, u"تفعيل مجدول"_s),
        repeatableWrite(O::ensureValidityEngine, u"ensureValidityEngine"_s, u"تثبيت محرك الصلاحية المتواصلة"_s),
        read(O::getValidityEngineStatus, u"getValidityEngineStatus"_s),
        read(O::getLogs, u"getLogs"_s),
        repeatableWrite(O::blockDevice, u"blockDevice"_s, u"حظر جهاز نهائياً"_s),
        repeatableWrite(O::unblockDevice, u"unblockDevice"_s, u"رفع حظر جهاز"_s),
        read(O::listBlockedDevices, u"listBlockedDevices"_s),
        repeatableWrite(O::blockSite, u"blockSite"_s, u"حظر موقع"_s),
        repeatableWrite(O::unblockSite, u"unblockSite"_s, u"رفع حظر موقع"_s),
        read(O::listBlockedSites, u"listBlockedSites"_s),
        repeatableWrite(O::setInternetBlocked, u"setInternetBlocked"_s, u"قطع الإنترنت العام"_s,
                        u"إعادة الإنترنت العام"_s),
        read(O::internetBlocked, u"internetBlocked"_s),
        read(O::getTtlRuleStatus, u"getTtlRuleStatus"_s),
        repeatableWrite(O::setTtlRule, u"setTtlRule"_s, u"تعديل قاعدة TTL"_s),
        read(O::getRemoteAccess, u"getRemoteAccess"_s),
        write(O::enableRemoteAccess, u"enableRemoteAccess"_s, u"تهيئة الوصول عن بُعد"_s),
    };
}

} // namespace

const QList<RouterOpInfo> &routerOperations() {
    static const QList<RouterOpInfo> table = [] {
        QList<RouterOpInfo> rows = buildTable();
        // The enum indexes the table.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            Q_ASSERT(static_cast<qsizetype>(rows[i].op) == i);
        }
        return rows;
    }();
    return table;
}

const RouterOpInfo &routerOperation(RouterOp op) {
    return routerOperations()[static_cast<qsizetype>(op)];
}

bool commandChangesState(const QString &path, const std::optional<TextRow> &params) {
    static const QRegularExpression trailingSlashes(u"/+$"_s);
    QString trimmed = path.trimmed();
    trimmed.remove(trailingSlashes);
    const QString verb = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
    static const QStringList readVerbs{u"print"_s, u"get"_s, u"getall"_s};
    // A listing can still write a file on the router ("print file=...").
    const bool writesFile = params && (params->contains(u"file"_s) || params->contains(u"=file"_s));
    return !readVerbs.contains(verb) || writesFile;
}

} // namespace tavix::mikrotik
