#include "infrastructure/mikrotik/net/mndp.h"

#include "infrastructure/mikrotik/net/socket_wait.h"

#include <QCoro/QCoroTimer>
#include <QMap>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QSet>
#include <QTcpSocket>
#include <QUdpSocket>
#include <vector>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::net {

QCoro::Task<bool> tcpPortOpen(QString host, quint16 port, std::chrono::milliseconds limit) {
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(host, port);
    const SocketWait outcome = co_await waitForSocket(&socket, &QAbstractSocket::connected, limit);
    socket.abort();
    co_return outcome == SocketWait::done;
}

QString DiscoveredRouter::subtitle() const {
    QStringList parts{address};
    if (!board.isEmpty()) {
        parts << board;
    }
    if (!version.isEmpty()) {
        parts << u"RouterOS "_s + version;
    }
    return parts.join(u" · "_s);
}

QList<QHostAddress> localIpv4Addresses() {
    QList<QHostAddress> out;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() &&
            !address.isLinkLocal()) {
            out << address;
        }
    }
    return out;
}

namespace {

// One character per byte, as the router sends it, trimmed.
QString latin1Text(const QByteArray &value) {
    return QString::fromLatin1(value).trimmed();
}

// The four dotted parts of an address that is not loopback, or none.
std::optional<QStringList> dottedParts(const QHostAddress &address) {
    const QStringList parts = address.toString().split(u'.');
    if (parts.size() != 4 || address.isLoopback()) {
        return std::nullopt;
    }
    return parts;
}

void appendOnce(QStringList &list, const QString &value) {
    if (!list.contains(value)) {
        list << value;
    }
}

} // namespace

std::optional<DiscoveredRouter> Mndp::parse(const QByteArray &datagram, const QString &sourceAddress) {
    if (datagram.size() < 8) {
        return std::nullopt;
    }
    QMap<quint16, QByteArray> values;
    qsizetype offset = 4;
    while (datagram.size() - offset >= 4) {
        const auto byte = [&](qsizetype i) { return static_cast<quint16>(static_cast<quint8>(datagram[i])); };
        const quint16 type = static_cast<quint16>(byte(offset) << 8 | byte(offset + 1));
        const quint16 length = static_cast<quint16>(byte(offset + 2) << 8 | byte(offset + 3));
        if (offset + 4 + length > datagram.size()) {
            break;
        }
        values.insert(type, datagram.mid(offset + 4, length));
        offset += 4 + length;
    }
    if (values.isEmpty()) {
        return std::nullopt;
    }
    DiscoveredRouter router;
    const QByteArray ipv4 = values.value(17);
    if (ipv4.size() == 4) {
        router.address = u"%1.%2.%3.%4"_s.arg(static_cast<quint8>(ipv4[0]))
                             .arg(static_cast<quint8>(ipv4[1]))
                             .arg(static_cast<quint8>(ipv4[2]))
                             .arg(static_cast<quint8>(ipv4[3]));
    } else {
        router.address = sourceAddress;
    }
    if (router.address.isEmpty()) {
        return std::nullopt;
    }
    router.identity = latin1Text(values.value(5));
    router.version = latin1Text(values.value(7));
    router.board = latin1Text(values.value(12));
    return router;
}

QStringList Mndp::probeCandidates(const QList<QHostAddress> &addresses) {
    QStringList candidates;
    for (const QHostAddress &address : addresses) {
        if (const auto parts = dottedParts(address)) {
            appendOnce(candidates, QStringList(parts->mid(0, 3)).join(u'.') + u".1"_s);
        }
    }
    appendOnce(candidates, u"192.168.88.1"_s);
    return candidates;
}

QCoro::Task<QList<DiscoveredRouter>> Mndp::discover(DiscoveryOptions options) {
    QMap<QString, DiscoveredRouter> found;
    {
        QUdpSocket socket;
        const bool bound = socket.bind(options.bindAddress, options.bindPort,
                                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint) ||
                           socket.bind(options.bindAddress, 0);
        if (bound) {
            QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [&] {
                while (socket.hasPendingDatagrams()) {
                    const QNetworkDatagram datagram = socket.receiveDatagram();
                    QHostAddress sender = datagram.senderAddress();
                    bool mapped = false;
                    const quint32 v4 = sender.toIPv4Address(&mapped);
                    if (mapped) {
                        sender = QHostAddress(v4);
                    }
                    if (const auto router = parse(datagram.data(), sender.toString())) {
                        found.insert(router->address, *router);
                    }
                }
            });
            const QByteArray request(4, '\0');
            socket.writeDatagram(request, options.target, options.targetPort);
            co_await QCoro::sleepFor(options.requestGap);
            socket.writeDatagram(request, options.target, options.targetPort);
            co_await QCoro::sleepFor(options.requestGap);
            co_await QCoro::sleepFor(options.listenTime);
            socket.close();
        }
    }
    if (found.isEmpty()) {
        const QStringList candidates = options.probeCandidates
                                           ? *options.probeCandidates
                                           : probeCandidates(options.interfaceAddresses());
        for (const QString &candidate : candidates) {
            if (co_await tcpPortOpen(candidate, options.probePort, options.probeTimeout)) {
                DiscoveredRouter router;
                router.address = candidate;
                router.foundByProbe = true;
                found.insert(candidate, router);
            }
        }
    }
    co_return found.values(); // QMap keeps its keys in ascending text order
}

QStringList privateNetworks(const QList<QHostAddress> &addresses) {
    QStringList networks;
    for (const QHostAddress &address : addresses) {
        const QStringList parts = address.toString().split(u'.');
        if (parts.size() != 4) {
            continue;
        }
        const int first = parts[0].toInt();
        const int second = parts[1].toInt();
        if ((first == 192 && second == 168) || first == 10 ||
            (first == 172 && second >= 16 && second <= 31)) {
            appendOnce(networks, QStringList(parts.mid(0, 3)).join(u'.'));
        }
    }
    return networks;
}

namespace {

QCoro::Task<> probeHost(QString host, ScanOptions options, QStringList *api, QStringList *web) {
    for (const quint16 port : options.apiPorts) {
        if (co_await tcpPortOpen(host, port, options.timeout)) {
            *api << host;
            co_return;
        }
    }
    for (const quint16 port : options.webPorts) {
        if (co_await tcpPortOpen(host, port, options.timeout)) {
            *web << host;
            co_return;
        }
    }
}

} // namespace

QCoro::Task<QStringList> scanRouterIps(ScanOptions options) {
    const QStringList networks =
        options.networks ? *options.networks : privateNetworks(options.interfaceAddresses());
    QStringList api;
    QStringList web;
    QSet<QString> gateways;
    for (const QString &network : networks) {
        gateways.insert(network + u".1"_s);
        for (int start = 1; start <= 254; start += options.batchSize) {
            std::vector<QCoro::Task<>> batch;
            for (int host = start; host < start + options.batchSize && host <= 254; ++host) {
                batch.push_back(probeHost(network + u'.' + QString::number(host), options, &api, &web));
            }
            for (auto &probe : batch) {
                co_await probe;
            }
        }
    }
    QStringList result;
    for (const QStringList *group : {&api, &web}) {
        for (const QString &host : *group) {
            if (gateways.contains(host)) {
                appendOnce(result, host);
            }
        }
        for (const QString &host : *group) {
            appendOnce(result, host);
        }
    }
    co_return result;
}

} // namespace tavix::mikrotik::net
