#pragma once

// What each operation of MikroTikClient is: whether it changes the router, the action the
// emergency lock names when it refuses it, and whether running it a second time after a
// connection failure leaves the router as one run would. The clients that wrap another client
// read these from here instead of repeating them.

#include "infrastructure/mikrotik/router_values.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavix::mikrotik {

// In the order of the interface.
enum class RouterOp {
    ping,
    getSystemResource,
    getSystemIdentity,
    getSystemClock,
    ensureNtp,
    rebootRouter,
    resetAndRun,
    runCommandPath,
    listHotspotUsers,
    getHotspotUsernames,
    getHotspotUsersByNames,
    addHotspotUsers,
    updateHotspotUser,
    removeHotspotUsers,
    setHotspotUsersDisabled,
    setHotspotUsersProfile,
    resetHotspotUserCounters,
    getActiveUsers,
    disconnectActive,
    dropAllActive,
    resetMacCookie,
    refreshRouter,
    getHotspotProfiles,
    getHotspotProfileInfos,
    addHotspotProfile,
    updateHotspotProfile,
    removeHotspotProfile,
    getHotspotServerDirs,
    setHotspotProfileHtmlDirectory,
    getIpPools,
    getDhcpLeases,
    wanStatus,
    adminMacAddress,
    listFiles,
    readTextFile,
    removeFile,
    saveSystemBackup,
    getScripts,
    putScript,
    removeScript,
    runScript,
    getSchedulers,
    listSchedulers,
    putScheduler,
    removeScheduler,
    setSchedulerDisabled,
    ensureValidityEngine,
    getValidityEngineStatus,
    getLogs,
    blockDevice,
    unblockDevice,
    listBlockedDevices,
    blockSite,
    unblockSite,
    listBlockedSites,
    setInternetBlocked,
    internetBlocked,
    getTtlRuleStatus,
    setTtlRule,
    getRemoteAccess,
    enableRemoteAccess,
};

struct RouterOpInfo {
    RouterOp op;
    QString name; // the member's name
    bool writes = false;
    // Reads, and writes that leave the same router when run twice with the same arguments.
    bool repeatSafe = false;
    // What the lock names for a write; for one with a yes/no argument, the action when it is yes.
    QString action;
    // For a write with a yes/no argument, the action when it is no; empty otherwise.
    QString actionWhenNo;

    QString actionFor(bool yes) const { return yes || actionWhenNo.isEmpty() ? action : actionWhenNo; }
};

// Every operation, in the order of the interface.
const QList<RouterOpInfo> &routerOperations();
const RouterOpInfo &routerOperation(RouterOp op);

// Whether a typed command may change the router: anything but a verb known to only read
// (print, get, getall) without a file to write. The table marks runCommandPath as a write that is
// not safe to repeat; a command that only reads is neither.
bool commandChangesState(const QString &path, const std::optional<TextRow> &params = std::nullopt);

} // namespace tavix::mikrotik
