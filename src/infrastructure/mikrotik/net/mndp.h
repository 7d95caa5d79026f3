#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace tavix::mikrotik::net {

// A router found on the local network.
struct DiscoveredRouter {
    QString address;
    QString identity;
    QString board;
    QString version;
    bool foundByProbe = false;

    // "address · board · RouterOS version", leaving out what is empty.
    QString subtitle() const;
    bool operator==(const DiscoveredRouter &) const = default;
};

// The computer's IPv4 interface addresses, without loopback and link-local ones.
QList<QHostAddress> localIpv4Addresses();

struct DiscoveryOptions {
    QHostAddress bindAddress = QHostAddress::AnyIPv4;
    quint16 bindPort = 5678;
    QHostAddress target = QHostAddress::Broadcast; // where the discovery request goes
    quint16 targetPort = 5678;
    std::chrono::milliseconds requestGap{300};
    std::chrono::milliseconds listenTime{4000};
    quint16 probePort = 8728;
    std::chrono::milliseconds probeTimeout{900};
    std::function<QList<QHostAddress>()> interfaceAddresses = localIpv4Addresses;
    // The gateway addresses the fallback probe tries; none: derived from the interface addresses.
    std::optional<QStringList> probeCandidates;
};

// MikroTik Neighbor Discovery on UDP 5678, with a TCP probe of the API port on the likely
// gateways when nobody answers.
struct Mndp {
    // One reply datagram, or none when it holds no usable entry.
    static std::optional<DiscoveredRouter> parse(const QByteArray &datagram, const QString &sourceAddress);
    // Never fails; sorted by address as text.
    static QCoro::Task<QList<DiscoveredRouter>> discover(DiscoveryOptions options = {});
    // The ".1" of every /24 the computer is on, then 192.168.88.1.
    static QStringList probeCandidates(const QList<QHostAddress> &addresses);
};

struct ScanOptions {
    std::function<QList<QHostAddress>()> interfaceAddresses = localIpv4Addresses;
    // The /24 networks to sweep ("192.168.88"); none: the private networks of the interfaces.
    std::optional<QStringList> networks;
    QList<quint16> apiPorts{8728, 8729};
    QList<quint16> webPorts{80, 443};
    std::chrono::milliseconds timeout{350};
    int batchSize = 32;
};

// The private /24 networks ("192.168.88") of the addresses, in order of first appearance.
QStringList privateNetworks(const QList<QHostAddress> &addresses);
// Hosts of the local private /24 networks that accept the API ports or, failing those, the web
// ports: API gateways, other API hosts, web gateways, other web hosts. Never fails.
QCoro::Task<QStringList> scanRouterIps(ScanOptions options = {});

} // namespace tavix::mikrotik::net
