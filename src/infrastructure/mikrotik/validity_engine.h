#pragma once

#include "infrastructure/mikrotik/mikrotik_exception.h"

#include <QString>
#include <exception>
#include <optional>

namespace tavix::mikrotik {

struct DeviceMode {
    // Whether a router text is a refusal caused by the router's device mode.
    static bool isDeviceModeText(const QString &text);
    // What the user reads when the device mode refused an operation.
    static inline const QString refusalText = QStringLiteral(
        "الراوتر يمنع هذه العملية بسبب «وضع الجهاز» (device-mode) وليست مشكلة صلاحيات — افتح «فحص الراوتر» "
        "في التطبيق ليفعّل الميزة تلقائياً، ثم اضغط زر Reset/Mode في الجهاز ضغطة قصيرة خلال 5 دقائق");
};

// The engine's state on one router.
struct ValidityEngineStatus {
    int requiredVersion = 8;
    bool scriptPresent = false;
    std::optional<int> installedVersion;
    bool scriptPolicySufficient = false;
    bool schedulerPresent = false;
    bool schedulerEnabled = false;
    bool schedulerMatches = false;
    bool operator==(const ValidityEngineStatus &) const = default;
};

// The router-side script and scheduler "tavix-validity" that end continuous cards.
struct ValidityEngine {
    static constexpr int version = 8;
    static inline const QString name = QStringLiteral("tavix-validity");
    static inline const QString interval = QStringLiteral("1m");
    static inline const QString policy = QStringLiteral("read,write,policy,test");

    // The full script text of the current version; its first line is "# tavix-validity v8".
    static const QString &scriptSource();
    // N from the first "# tavix-validity vN" header in a script text.
    static std::optional<int> parseVersion(const QString &source);
    // Whether a policy text grants read, write, policy and test.
    static bool policyCovers(const QString &policy);
    // Whether a scheduler runs the engine every minute with a sufficient policy.
    static bool schedulerMatches(const QString &interval, const QString &onEvent, const QString &policy);
    // The advice to show when installing the engine failed.
    static MikroTikException friendlyInstallError(std::exception_ptr error);
};

} // namespace tavix::mikrotik
