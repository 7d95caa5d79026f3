#pragma once

#include "infrastructure/mikrotik/router_values.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace tavix::mikrotik {

// /system/resource
struct RouterResource {
    qint64 cpuLoad = 0;
    qint64 totalMemory = 0;
    qint64 freeMemory = 0;
    QString uptime;
    QString version;
    QString boardName;
    qint64 totalHddSpace = 0;
    qint64 freeHddSpace = 0;

    static RouterResource fromRow(const RouterRow &row);
    // Used memory as a fraction of the total; 0 when the total is unknown.
    double memoryUsage() const;
    bool operator==(const RouterResource &) const = default;
};

// Whether a router date text carries a believable year (2020 to 2099).
bool clockYearPlausible(const QString &date);

// /system/clock with the NTP client's state.
struct RouterClock {
    QString date; // "2025-01-31" or "jan/31/2025"
    QString time;
    QString gmtOffset;
    QString timeZoneName;
    std::optional<bool> ntpEnabled;

    static RouterClock fromRow(const RouterRow &row);
    QString label() const;
    // The GMT offset in seconds: "+03:00" forms, or a whole number (values from 2^31 up are
    // negative 32-bit numbers); 0 when empty; none when unreadable.
    std::optional<qint64> offsetSeconds() const;
    // The router's wall-clock time minus this computer's local wall-clock time at `now`.
    std::optional<std::chrono::milliseconds> driftFrom(const QDateTime &now) const;
    // offsetSeconds() minus this computer's local offset from UTC at `now`.
    std::optional<qint64> zoneGapFrom(const QDateTime &now) const;
    bool operator==(const RouterClock &) const = default;
};

struct WanStatus {
    bool found = false;
    bool running = false;
    QString dhcpStatus;
    QString address;

    bool online() const { return dhcpStatus == QStringLiteral("bound") && !address.isEmpty(); }
    bool operator==(const WanStatus &) const = default;
};

// /ip/dhcp-server/lease
struct DhcpLease {
    QString address;
    QString macAddress;
    QString hostName;

    static DhcpLease fromRow(const RouterRow &row);
    bool operator==(const DhcpLease &) const = default;
};

enum class RemoteAccessPath { unknown, publicIp, backToHome, needsRelay };

// What decides whether the router can be reached from outside.
struct RemoteAccessStatus {
    QString version;
    QString architecture;
    QString dnsName;
    QString publicAddress;
    QStringList routerAddresses;
    bool apiSslEnabled = false;
    int apiSslPort = 8729;
    bool apiEnabled = false;
    QString apiUser;

    bool behindNat() const;
    bool backToHomeSupported() const;
    RemoteAccessPath path() const;
    QString remoteAddress() const;
    bool operator==(const RemoteAccessStatus &) const = default;
};

struct RemoteAccessSetup {
    RemoteAccessStatus status;
    QString apiUser;  // set only when a new password was set
    QString password; // shown once, never stored
    QStringList done;
    QStringList warnings;
};

} // namespace tavix::mikrotik
