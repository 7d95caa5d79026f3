#pragma once

#include "infrastructure/mikrotik/router_values.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>

namespace tavix::mikrotik {

// RouterOS 7.13+ can lock features ("scheduler", "hotspot", "fetch") with its device mode.
// Turning one back on is asked with "/system device-mode update" and takes effect only after
// someone presses the router's Reset/Mode button briefly (or cuts the power) within 5 minutes.
struct DeviceMode {
    static inline const QStringList allFlags{QStringLiteral("scheduler"), QStringLiteral("hotspot"),
                                             QStringLiteral("fetch")};
    // What the user reads when the device mode refused an operation.
    static inline const QString refusalText = QStringLiteral(
        "الراوتر يمنع هذه العملية بسبب «وضع الجهاز» (device-mode) وليست مشكلة صلاحيات — افتح «فحص الراوتر» "
        "في التطبيق ليفعّل الميزة تلقائياً، ثم اضغط زر Reset/Mode في الجهاز ضغطة قصيرة خلال 5 دقائق");

    // Whether a router text names the device mode.
    static bool isDeviceModeText(const QString &text);
    // A router failure (its details and message) or any other error (its text) naming it.
    static bool isDeviceModeError(std::exception_ptr error);
    // The Arabic name of a feature; other names unchanged.
    static QString flagLabel(const QString &flag);
    // The command the user types in the router's terminal to turn the flags on.
    static QString updateCommand(const QStringList &flags);
};

// One reading of "/system/device-mode/print".
struct DeviceModeStatus {
    QString mode;
    TextRow values;

    static DeviceModeStatus fromRow(const TextRow &row);
    // The flags, in the given order, that the row lists as off ("no" or "false"); a flag the
    // row does not list, or lists empty, is not missing.
    QStringList missing(const QStringList &flags = DeviceMode::allFlags) const;
    bool operator==(const DeviceModeStatus &) const = default;
};

// A device-mode update that was sent and awaits the button.
struct DeviceModePending {
    QStringList flags;
    QDateTime requestedAt;
    bool operator==(const DeviceModePending &) const = default;
};

// One progress report of the wait for the button.
struct DeviceModeProgress {
    std::chrono::milliseconds remaining{0}; // never negative
    bool reconnecting = false;              // the last check did not reach the router
    bool operator==(const DeviceModeProgress &) const = default;
};

enum class DeviceModeOutcome { confirmed, timedOut, rejected, cancelled };

} // namespace tavix::mikrotik
