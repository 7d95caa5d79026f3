#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace tavix::mikrotik::net {

// The hook through which a router could be reached over another network route: a TCP port on
// the IPv4 loopback address that leads to the router. No such route exists on this platform.
struct WifiRoute {
    static QCoro::Task<std::optional<int>> openTunnel(QString host, int port);
};

} // namespace tavix::mikrotik::net
