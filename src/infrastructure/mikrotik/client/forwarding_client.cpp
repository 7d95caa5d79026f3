/*
 * Implements every MikroTikClient operation once. Each method builds a Call from the operation
 * table with describe, or with commandCall for typed commands. It captures its arguments by value
 * in a lambda that calls the same method on a given client, and hands both to run. run connects
 * typed results to the subclass's forward(), whose steps return nothing. A value-returning step
 * writes its result into a shared slot, and resultOf reads the slot after forward completes.
 * Because forward may run a step several times, the slot ends up holding the last successful run's
 * result.
 */
#include "infrastructure/mikrotik/client/forwarding_client.h"

#include <memory>
#include <optional>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

namespace {
// Assigns the awaited result to the slot, overwriting any earlier run's value. If the operation
// throws, the slot is left unchanged and the exception goes to forward.
template <typename T> QCoro::Task<> storeInto(std::function<QCoro::Task<T>(MikroTikClient &)> operation,
                                              std::shared_ptr<std::optional<T>> slot, MikroTikClient &client) {
    *slot = co_await operation(client);
}
// Errors from forward propagate unchanged. If forward completes without any run having stored a
// value, for example because it never ran the step, this throws a MikroTikException with a fixed
// message rather than returning an empty result.
template <typename T> QCoro::Task<T> resultOf(QCoro::Task<> work, std::shared_ptr<std::optional<T>> slot) {
    co_await std::move(work);
    if (!slot->has_value()) {
        throw MikroTikException(u"خطأ غير معروف"_s);
    }
    // The slot belongs to this one call, so moving the value out leaves nothing that another
    // reader expects.
    T value = std::move(**slot);
    co_return value;
}
} // namespace

// Stores a pointer to the table row, not a copy. The flag lets actionFor pick the action for that
// value. The writes and repeat-safety flags start as the row's, and commandCall may override them.
ForwardingMikroTikClient::Call ForwardingMikroTikClient::describe(RouterOp op, bool yes) {
    const RouterOpInfo &info = routerOperation(op);
    return Call{&info, info.actionFor(yes), info.writes, info.repeatSafe};
}

// Starts from the runCommandPath row and replaces its flags with the verdict for this path and
// these parameters. repeatSafe is always the inverse of writes: a command judged not to change
// state gets writes false and repeatSafe true, whatever the row says.
ForwardingMikroTikClient::Call ForwardingMikroTikClient::commandCall(const QString &path,
                                                                     const std::optional<TextRow> &params) {
    Call call = describe(RouterOp::runCommandPath);
    call.writes = commandChangesState(path, params);
    call.repeatSafe = !call.writes;
    return call;
}

// The step type and the void operation type are identical, so a void operation goes to forward as
// it is. A typed operation is wrapped so that its result goes into a slot.
template <typename T>
QCoro::Task<T> ForwardingMikroTikClient::run(Call call, std::function<QCoro::Task<T>(MikroTikClient &)> operation) {
    if constexpr (std::is_void_v<T>) {
        return forward(std::move(call), std::move(operation));
    } else {
        // The slot is shared because the step may be copied into forward and outlive this call,
        // while resultOf holds the other reference for reading.
        auto slot = std::make_shared<std::optional<T>>();
        // The step captures the operation and the slot by value. Each run starts a fresh storeInto
        // on whichever client forward supplies.
        Step step = [operation = std::move(operation), slot](MikroTikClient &client) {
            return storeInto<T>(operation, slot, client);
        };
        // run returns the resultOf task, so a caller awaiting it waits for forward first and then
        // gets the slot's value or its exception.
        return resultOf<T>(forward(std::move(call), std::move(step)), slot);
    }
}

QCoro::Task<> ForwardingMikroTikClient::ping() {
    // A void operation: forward's own task is returned directly, with no slot.
    return run<void>(describe(RouterOp::ping), [](MikroTikClient &client) { return client.ping(); });
}

QCoro::Task<RouterResource> ForwardingMikroTikClient::getSystemResource() {
    return run<RouterResource>(describe(RouterOp::getSystemResource), [](MikroTikClient &client) { return client.getSystemResource(); });
}

QCoro::Task<QString> ForwardingMikroTikClient::getSystemIdentity() {
    return run<QString>(describe(RouterOp::getSystemIdentity), [](MikroTikClient &client) { return client.getSystemIdentity(); });
}

QCoro::Task<RouterClock> ForwardingMikroTikClient::getSystemClock() {
    return run<RouterClock>(describe(RouterOp::getSystemClock), [](MikroTikClient &client) { return client.getSystemClock(); });
}

QCoro::Task<QString> ForwardingMikroTikClient::ensureNtp() {
    return run<QString>(describe(RouterOp::ensureNtp), [](MikroTikClient &client) { return client.ensureNtp(); });
}

QCoro::Task<> ForwardingMikroTikClient::rebootRouter() {
    return run<void>(describe(RouterOp::rebootRouter), [](MikroTikClient &client) { return client.rebootRouter(); });
}

QCoro::Task<> ForwardingMikroTikClient::resetAndRun(QString fileName) {
    // The file name is captured by value, so the step still has it if forward runs it again after
    // this method has returned.
    return run<void>(describe(RouterOp::resetAndRun), [fileName](MikroTikClient &client) { return client.resetAndRun(fileName); });
}

QCoro::Task<QList<TextRow>> ForwardingMikroTikClient::runCommandPath(QString path, std::optional<TextRow> params) {
    // The only operation described by commandCall. Its write and repeat flags depend on the path
    // and parameters, not on the table row alone.
    return run<QList<TextRow>>(commandCall(path, params), [path, params](MikroTikClient &client) { return client.runCommandPath(path, params); });
}

QCoro::Task<QList<RouterHotspotUser>> ForwardingMikroTikClient::listHotspotUsers(bool includePasswords) {
    // The flag reaches the inner client but not the Call, so both variants share one table row.
    return run<QList<RouterHotspotUser>>(describe(RouterOp::listHotspotUsers), [includePasswords](MikroTikClient &client) { return client.listHotspotUsers(includePasswords); });
}

QCoro::Task<QSet<QString>> ForwardingMikroTikClient::getHotspotUsernames() {
    return run<QSet<QString>>(describe(RouterOp::getHotspotUsernames), [](MikroTikClient &client) { return client.getHotspotUsernames(); });
}

QCoro::Task<QList<RouterHotspotUser>> ForwardingMikroTikClient::getHotspotUsersByNames(QStringList names) {
    return run<QList<RouterHotspotUser>>(describe(RouterOp::getHotspotUsersByNames), [names](MikroTikClient &client) { return client.getHotspotUsersByNames(names); });
}

QCoro::Task<QStringList> ForwardingMikroTikClient::addHotspotUsers(QList<RouterHotspotUser> users) {
    // The users list is copied into the step, and every run sends the full list again.
    return run<QStringList>(describe(RouterOp::addHotspotUsers), [users](MikroTikClient &client) { return client.addHotspotUsers(users); });
}

QCoro::Task<> ForwardingMikroTikClient::updateHotspotUser(QString id, HotspotUserUpdate update) {
    return run<void>(describe(RouterOp::updateHotspotUser), [id, update](MikroTikClient &client) { return client.updateHotspotUser(id, update); });
}

QCoro::Task<RemoveUsersReport> ForwardingMikroTikClient::removeHotspotUsers(QStringList names) {
    // A typed result: the report passes through the slot, and the last successful run's report is
    // the one returned.
    return run<RemoveUsersReport>(describe(RouterOp::removeHotspotUsers), [names](MikroTikClient &client) { return client.removeHotspotUsers(names); });
}

QCoro::Task<> ForwardingMikroTikClient::setHotspotUsersDisabled(QStringList ids, bool disabled) {
    // The disabled flag also selects the action through describe, so disabling and enabling can be
    // named apart in the Call.
    return run<void>(describe(RouterOp::setHotspotUsersDisabled, disabled), [ids, disabled](MikroTikClient &client) { return client.setHotspotUsersDisabled(ids, disabled); });
}

QCoro::Task<> ForwardingMikroTikClient::setHotspotUsersProfile(QStringList ids, QString profile) {
    return run<void>(describe(RouterOp::setHotspotUsersProfile), [ids, profile](MikroTikClient &client) { return client.setHotspotUsersProfile(ids, profile); });
}

QCoro::Task<> ForwardingMikroTikClient::resetHotspotUserCounters(QStringList ids) {
    return run<void>(describe(RouterOp::resetHotspotUserCounters), [ids](MikroTikClient &client) { return client.resetHotspotUserCounters(ids); });
}

QCoro::Task<QList<ActiveHotspotUser>> ForwardingMikroTikClient::getActiveUsers() {
    return run<QList<ActiveHotspotUser>>(describe(RouterOp::getActiveUsers), [](MikroTikClient &client) { return client.getActiveUsers(); });
}

QCoro::Task<> ForwardingMikroTikClient::disconnectActive(QString sessionId) {
    return run<void>(describe(RouterOp::disconnectActive), [sessionId](MikroTikClient &client) { return client.disconnectActive(sessionId); });
}

QCoro::Task<> ForwardingMikroTikClient::dropAllActive() {
    return run<void>(describe(RouterOp::dropAllActive), [](MikroTikClient &client) { return client.dropAllActive(); });
}

QCoro::Task<int> ForwardingMikroTikClient::resetMacCookie(QString macAddress) {
    // Even an int result goes through the slot. A run that fails after an earlier success leaves
    // the earlier count in place.
    return run<int>(describe(RouterOp::resetMacCookie), [macAddress](MikroTikClient &client) { return client.resetMacCookie(macAddress); });
}

QCoro::Task<RouterRefreshReport> ForwardingMikroTikClient::refreshRouter(bool sessions, bool connections, bool cookies, bool dns) {
    // All four flags go to the inner client, but the Call comes from one row whatever flags are
    // set.
    return run<RouterRefreshReport>(describe(RouterOp::refreshRouter), [sessions, connections, cookies, dns](MikroTikClient &client) { return client.refreshRouter(sessions, connections, cookies, dns); });
}

QCoro::Task<QStringList> ForwardingMikroTikClient::getHotspotProfiles() {
    return run<QStringList>(describe(RouterOp::getHotspotProfiles), [](MikroTikClient &client) { return client.getHotspotProfiles(); });
}

QCoro::Task<QList<HotspotProfileInfo>> ForwardingMikroTikClient::getHotspotProfileInfos() {
    return run<QList<HotspotProfileInfo>>(describe(RouterOp::getHotspotProfileInfos), [](MikroTikClient &client) { return client.getHotspotProfileInfos(); });
}

QCoro::Task<> ForwardingMikroTikClient::addHotspotProfile(HotspotProfileSpec spec) {
    return run<void>(describe(RouterOp::addHotspotProfile), [spec](MikroTikClient &client) { return client.addHotspotProfile(spec); });
}

QCoro::Task<> ForwardingMikroTikClient::updateHotspotProfile(QString currentName, HotspotProfileSpec spec) {
    return run<void>(describe(RouterOp::updateHotspotProfile), [currentName, spec](MikroTikClient &client) { return client.updateHotspotProfile(currentName, spec); });
}

QCoro::Task<> ForwardingMikroTikClient::removeHotspotProfile(QString name) {
    return run<void>(describe(RouterOp::removeHotspotProfile), [name](MikroTikClient &client) { return client.removeHotspotProfile(name); });
}

QCoro::Task<QList<HotspotServerDir>> ForwardingMikroTikClient::getHotspotServerDirs() {
    return run<QList<HotspotServerDir>>(describe(RouterOp::getHotspotServerDirs), [](MikroTikClient &client) { return client.getHotspotServerDirs(); });
}

QCoro::Task<> ForwardingMikroTikClient::setHotspotProfileHtmlDirectory(QString serverProfile, QString folder) {
    return run<void>(describe(RouterOp::setHotspotProfileHtmlDirectory), [serverProfile, folder](MikroTikClient &client) { return client.setHotspotProfileHtmlDirectory(serverProfile, folder); });
}

QCoro::Task<QStringList> ForwardingMikroTikClient::getIpPools() {
    return run<QStringList>(describe(RouterOp::getIpPools), [](MikroTikClient &client) { return client.getIpPools(); });
}

QCoro::Task<QList<DhcpLease>> ForwardingMikroTikClient::getDhcpLeases() {
    return run<QList<DhcpLease>>(describe(RouterOp::getDhcpLeases), [](MikroTikClient &client) { return client.getDhcpLeases(); });
}

QCoro::Task<WanStatus> ForwardingMikroTikClient::wanStatus(QString iface) {
    // The interface's default comes from the declaration, so a call without it still sends a
    // concrete name to the inner client.
    return run<WanStatus>(describe(RouterOp::wanStatus), [iface](MikroTikClient &client) { return client.wanStatus(iface); });
}

QCoro::Task<std::optional<QString>> ForwardingMikroTikClient::adminMacAddress() {
    // Here T is an optional, so the slot holds an optional inside an optional. A client answering
    // nullopt still stores a value, and resultOf returns that nullopt instead of throwing.
    return run<std::optional<QString>>(describe(RouterOp::adminMacAddress), [](MikroTikClient &client) { return client.adminMacAddress(); });
}

QCoro::Task<QList<RouterFileInfo>> ForwardingMikroTikClient::listFiles() {
    return run<QList<RouterFileInfo>>(describe(RouterOp::listFiles), [](MikroTikClient &client) { return client.listFiles(); });
}

QCoro::Task<QString> ForwardingMikroTikClient::readTextFile(QString name, qint64 maxBytes) {
    // The byte limit is captured with the name and passed unchanged; its default comes from the
    // declaration.
    return run<QString>(describe(RouterOp::readTextFile), [name, maxBytes](MikroTikClient &client) { return client.readTextFile(name, maxBytes); });
}

QCoro::Task<> ForwardingMikroTikClient::removeFile(QString name) {
    return run<void>(describe(RouterOp::removeFile), [name](MikroTikClient &client) { return client.removeFile(name); });
}

QCoro::Task<> ForwardingMikroTikClient::saveSystemBackup(QString name, QString password) {
    // The backup password is copied into the step and stays there as long as forward keeps the
    // step.
    return run<void>(describe(RouterOp::saveSystemBackup), [name, password](MikroTikClient &client) { return client.saveSystemBackup(name, password); });
}

QCoro::Task<QList<RouterScriptInfo>> ForwardingMikroTikClient::getScripts(QStringList names) {
    return run<QList<RouterScriptInfo>>(describe(RouterOp::getScripts), [names](MikroTikClient &client) { return client.getScripts(names); });
}

QCoro::Task<> ForwardingMikroTikClient::putScript(RouterScriptSpec spec) {
    return run<void>(describe(RouterOp::putScript), [spec](MikroTikClient &client) { return client.putScript(spec); });
}

QCoro::Task<> ForwardingMikroTikClient::removeScript(QString name) {
    return run<void>(describe(RouterOp::removeScript), [name](MikroTikClient &client) { return client.removeScript(name); });
}

QCoro::Task<> ForwardingMikroTikClient::runScript(QString name) {
    return run<void>(describe(RouterOp::runScript), [name](MikroTikClient &client) { return client.runScript(name); });
}

QCoro::Task<QList<RouterSchedulerInfo>> ForwardingMikroTikClient::getSchedulers(QStringList names) {
    return run<QList<RouterSchedulerInfo>>(describe(RouterOp::getSchedulers), [names](MikroTikClient &client) { return client.getSchedulers(names); });
}

QCoro::Task<QList<RouterSchedulerInfo>> ForwardingMikroTikClient::listSchedulers() {
    return run<QList<RouterSchedulerInfo>>(describe(RouterOp::listSchedulers), [](MikroTikClient &client) { return client.listSchedulers(); });
}

QCoro::Task<> ForwardingMikroTikClient::putScheduler(RouterSchedulerSpec spec) {
    return run<void>(describe(RouterOp::putScheduler), [spec](MikroTikClient &client) { return client.putScheduler(spec); });
}

QCoro::Task<> ForwardingMikroTikClient::removeScheduler(QString name) {
    return run<void>(describe(RouterOp::removeScheduler), [name](MikroTikClient &client) { return client.removeScheduler(name); });
}

QCoro::Task<> ForwardingMikroTikClient::setSchedulerDisabled(QString name, bool disabled) {
    // Like setHotspotUsersDisabled, the flag picks the action, while the name and the flag both
    // reach the inner client.
    return run<void>(describe(RouterOp::setSchedulerDisabled, disabled), [name, disabled](MikroTikClient &client) { return client.setSchedulerDisabled(name, disabled); });
}

QCoro::Task<> ForwardingMikroTikClient::ensureValidityEngine() {
    return run<void>(describe(RouterOp::ensureValidityEngine), [](MikroTikClient &client) { return client.ensureValidityEngine(); });
}

QCoro::Task<ValidityEngineStatus> ForwardingMikroTikClient::getValidityEngineStatus() {
    return run<ValidityEngineStatus>(describe(RouterOp::getValidityEngineStatus), [](MikroTikClient &client) { return client.getValidityEngineStatus(); });
}

QCoro::Task<QList<RouterLogEntry>> ForwardingMikroTikClient::getLogs(QStringList keywords, int limit) {
    return run<QList<RouterLogEntry>>(describe(RouterOp::getLogs), [keywords, limit](MikroTikClient &client) { return client.getLogs(keywords, limit); });
}

QCoro::Task<> ForwardingMikroTikClient::blockDevice(QString macAddress, QString comment) {
    return run<void>(describe(RouterOp::blockDevice), [macAddress, comment](MikroTikClient &client) { return client.blockDevice(macAddress, comment); });
}

QCoro::Task<> ForwardingMikroTikClient::unblockDevice(QString macAddress) {
    return run<void>(describe(RouterOp::unblockDevice), [macAddress](MikroTikClient &client) { return client.unblockDevice(macAddress); });
}

QCoro::Task<QList<BlockedDevice>> ForwardingMikroTikClient::listBlockedDevices() {
    return run<QList<BlockedDevice>>(describe(RouterOp::listBlockedDevices), [](MikroTikClient &client) { return client.listBlockedDevices(); });
}

QCoro::Task<> ForwardingMikroTikClient::blockSite(QString site) {
    return run<void>(describe(RouterOp::blockSite), [site](MikroTikClient &client) { return client.blockSite(site); });
}

QCoro::Task<> ForwardingMikroTikClient::unblockSite(QString site) {
    return run<void>(describe(RouterOp::unblockSite), [site](MikroTikClient &client) { return client.unblockSite(site); });
}

QCoro::Task<QStringList> ForwardingMikroTikClient::listBlockedSites() {
    return run<QStringList>(describe(RouterOp::listBlockedSites), [](MikroTikClient &client) { return client.listBlockedSites(); });
}

QCoro::Task<> ForwardingMikroTikClient::setInternetBlocked(bool blocked) {
    // The blocked flag both chooses the action and is passed on, so blocking and unblocking share
    // a row but not necessarily an action.
    return run<void>(describe(RouterOp::setInternetBlocked, blocked), [blocked](MikroTikClient &client) { return client.setInternetBlocked(blocked); });
}

QCoro::Task<bool> ForwardingMikroTikClient::internetBlocked() {
    // A bool result, stored in the slot like any other value.
    return run<bool>(describe(RouterOp::internetBlocked), [](MikroTikClient &client) { return client.internetBlocked(); });
}

QCoro::Task<TtlRuleStatus> ForwardingMikroTikClient::getTtlRuleStatus() {
    return run<TtlRuleStatus>(describe(RouterOp::getTtlRuleStatus), [](MikroTikClient &client) { return client.getTtlRuleStatus(); });
}

QCoro::Task<TtlRuleStatus> ForwardingMikroTikClient::setTtlRule(bool enabled) {
    // Unlike the disable and block setters, describe gets no flag here, so both values of enabled
    // use the row's default action.
    return run<TtlRuleStatus>(describe(RouterOp::setTtlRule), [enabled](MikroTikClient &client) { return client.setTtlRule(enabled); });
}

QCoro::Task<RemoteAccessStatus> ForwardingMikroTikClient::getRemoteAccess() {
    return run<RemoteAccessStatus>(describe(RouterOp::getRemoteAccess), [](MikroTikClient &client) { return client.getRemoteAccess(); });
}

QCoro::Task<RemoteAccessSetup> ForwardingMikroTikClient::enableRemoteAccess(bool rotatePassword, QString apiUser) {
    // The last operation. Both arguments are captured, and the setup result returns through the
    // slot like every typed call.
    return run<RemoteAccessSetup>(describe(RouterOp::enableRemoteAccess), [rotatePassword, apiUser](MikroTikClient &client) { return client.enableRemoteAccess(rotatePassword, apiUser); });
}

} // namespace tavix::mikrotik
