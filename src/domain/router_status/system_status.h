#pragma once

// The application's live picture of the active router, as the status poller publishes it.

#include "infrastructure/mikrotik/system_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavix::router_status {

// One CPU and memory reading of a successful poll.
struct SystemSample {
    qint64 cpu = 0;      // percent
    double memory = 0.0; // used fraction, 0 when the total is unknown
    bool operator==(const SystemSample &) const = default;
};

// What a copy changes besides the four fields every copy names.
struct SystemStatusChange {
    std::optional<mikrotik::RouterResource> resource;
    std::optional<QString> lastError;
    bool clearError = false;
    std::optional<QList<SystemSample>> history;
    std::optional<int> activeUsers;
    std::optional<QString> identity;
    std::optional<std::optional<QString>> mode;
    std::optional<bool> activeKnown;
};

struct SystemStatus {
    std::optional<mikrotik::RouterResource> resource;
    bool connected = false;
    std::optional<QString> lastError;
    QList<SystemSample> history; // oldest first, at most maxHistory
    int activeUsers = 0;
    std::optional<QDateTime> updatedAt;
    QString displayName;
    bool isDemo = false;
    bool settingsLoading = false;
    QString identity;
    std::optional<QString> mode; // "API", "REST" or none
    bool activeKnown = false;

    static constexpr int maxHistory = 60;

    // settingsLoading is never changed by a copy; only a reset sets it.
    SystemStatus copyWith(QString displayName, bool connected, bool isDemo, std::optional<QDateTime> updatedAt,
                          SystemStatusChange change = {}) const;

    // The one-line status text of the header chip and the dashboard.
    QString sourceLabel() const;

    bool operator==(const SystemStatus &) const = default;
};

} // namespace tavix::router_status
