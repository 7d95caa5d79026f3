#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tavix::mikrotik {

// RouterOS fields in the order they are written.
using RouterFields = QList<std::pair<QString, QString>>;

// The desired state of one hotspot user profile.
struct HotspotProfileSpec {
    QString name;
    QString rateLimit;
    int sharedUsers = 1; // 0 or less: unlimited
    QString sessionTimeout;
    QString idleTimeout;
    QString keepaliveTimeout;
    QString macCookieTimeout;
    std::optional<bool> addMacCookie;   // written only when set
    std::optional<QString> addressPool; // written only when set; empty means none
    std::optional<QString> onLogin;     // written only when set
    bool onLoginOnly = false;           // write the name and the login script only

    // The RouterOS profile fields this spec writes; an update also writes emptied values.
    RouterFields toRouterFields(bool update = false) const;
    bool operator==(const HotspotProfileSpec &) const = default;
};

// The desired state of one router script.
struct RouterScriptSpec {
    QString name;
    QString source;
    QString policy;
    QString comment;
    bool operator==(const RouterScriptSpec &) const = default;
};

// The desired state of one scheduler.
struct RouterSchedulerSpec {
    QString name;
    QString onEvent;
    QString interval;
    QString policy;
    QString comment;
    bool operator==(const RouterSchedulerSpec &) const = default;
};

} // namespace tavix::mikrotik
