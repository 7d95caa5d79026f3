#pragma once

#include "infrastructure/mikrotik/device_mode.h"
#include "infrastructure/mikrotik/mikrotik_exception.h"
#include "infrastructure/mikrotik/router_specs.h"

#include <QString>
#include <exception>
#include <optional>
#include <utility>

namespace tavix::mikrotik {

// The engine's state on one router.
struct ValidityEngineStatus {
    int requiredVersion = 8;
    bool scriptPresent = false;
    std::optional<int> installedVersion;
    // The script exists and its policy covers read, write, policy and test.
    bool scriptPolicySufficient = false;
    bool schedulerPresent = false;
    // It exists and is not disabled.
    bool schedulerEnabled = false;
    // It exists and runs the engine every minute with a sufficient policy.
    bool schedulerMatches = false;

    bool ready() const;
    // Arabic: "غير مثبّت", "مثبّت ويعمل (v8)", "يحتاج تحديث (v7 ← v8)" …
    QString label() const;
    bool operator==(const ValidityEngineStatus &) const = default;
};

// The router-side script and scheduler "tavix-validity" that end continuous cards (comments
// with "ZQV="/"ZQE=") and stamped VuvaZuv cards, and its watchdog "tavix-watchdog" that brings
// the engine's scheduler back. The router clients install it through ensureValidityEngine.
struct ValidityEngine {
    static constexpr int version = 8;
    static constexpr int currentVersion = version;
    static inline const QString name = QStringLiteral("tavix-validity");
    static inline const QString interval = QStringLiteral("1m");
    static inline const QString policy = QStringLiteral("read,write,policy,test");
    static inline const QString comment = QStringLiteral("Tavix Pro - continuous card validity");
    static inline const QString onEvent = QStringLiteral("/system script run tavix-validity");
    static inline const QString watchdogName = QStringLiteral("tavix-watchdog");
    static inline const QString watchdogComment =
        QStringLiteral("Tavix Pro - keeps the validity scheduler alive");

    // The full script text of the current version; its first line is "# tavix-validity v8".
    static const QString &scriptSource();
    // The watchdog script (version 1).
    static const QString &watchdogSource();
    static RouterScriptSpec scriptSpec();
    static RouterSchedulerSpec schedulerSpec();
    static RouterScriptSpec watchdogScriptSpec();
    static RouterSchedulerSpec watchdogSchedulerSpec();

    // N from the first "# tavix-validity vN" header in a script text.
    static std::optional<int> parseVersion(const QString &source);
    // Whether a policy text grants read, write, policy and test.
    static bool policyCovers(const QString &policy);
    // Whether a scheduler runs the engine every minute with a sufficient policy.
    static bool schedulerMatches(const QString &interval, const QString &onEvent, const QString &policy);
    static bool watchdogUpToDate(const QString &source);

    // A refusal for want of rights (never a device-mode refusal).
    static bool isPermissionError(std::exception_ptr error);
    // The advice to show when installing the engine failed.
    static MikroTikException friendlyInstallError(std::exception_ptr error);

    // (major, minor) from the first "<digits>.<digits>" of a RouterOS version text.
    static std::optional<std::pair<int, int>> parseRouterOsVersion(const QString &version);
    // False only for a readable version below 6.43.
    static bool routerOsSupported(const QString &version);
};

} // namespace tavix::mikrotik
