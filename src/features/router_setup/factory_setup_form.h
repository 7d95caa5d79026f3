#pragma once

// Public face: the factory setup screen builds the setup values of its form and shows its address ranges.

#include "core/utils/app_exception.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavix::router_setup {

// What a factory setup makes of the router: its hotspot network, names, Wi-Fi, new login
// password and the optional extras. An immutable value; the copies change one field.
struct FactorySetupSpec {
    static inline const QString fixedTimeZone = QStringLiteral("Africa/Khartoum");

    int channel = 0; // 2.4 GHz channel: 0 (automatic), 1, 6 or 11
    QString newPassword;
    QString loginUser = QStringLiteral("admin");
    QString gateway = QStringLiteral("10.10.10.1");
    int prefix = 16;
    QString identity;
    QString dnsName = QStringLiteral("wifi.net");
    QString ssid;
    bool antiTethering = true;
    std::optional<QString> adminMac;
    bool remoteAccess = false;
    QStringList recoveryCodes;

    QString timeZone() const { return fixedTimeZone; }

    FactorySetupSpec withLoginUser(QString user) const;
    FactorySetupSpec withAdminMac(std::optional<QString> mac) const;

    // The text of the first rule the values break, none when they are acceptable.
    std::optional<QString> validate() const;

    // The trimmed dotted address packed big-endian; none unless it is four decimal groups of 0..255.
    static std::optional<quint32> ipToInt(const QString &text);
    static QString intToIp(quint32 value);
    // The top `prefix` bits set.
    static quint32 mask(int prefix);

    // Of the gateway (0 when it is not an address).
    quint32 gatewayInt() const { return ipToInt(gateway).value_or(0); }
    quint32 networkInt() const;
    quint32 broadcastInt() const;
    QString network() const { return intToIp(networkInt()); }
    // The addresses of the network around the gateway, as up to two "first-last" ranges joined by ",".
    QString poolRanges() const;

    bool operator==(const FactorySetupSpec &) const = default;
};

// A refusal of the factory setup; its text is the message alone.
class FactorySetupException : public AppException {
public:
    using AppException::AppException;
};

// The wipe command got no clear answer (a time-out, a lost connection): the router may be
// resetting now. It carries the name of the backup taken before, so the setup can go on.
class FactorySetupResetUncertain : public FactorySetupException {
public:
    FactorySetupResetUncertain(QString message, QString backup)
        : FactorySetupException(std::move(message))
        , m_backup(std::move(backup)) {}
    const QString &backup() const { return m_backup; }

private:
    QString m_backup;
};

} // namespace tavix::router_setup
