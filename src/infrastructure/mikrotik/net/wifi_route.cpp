#include "infrastructure/mikrotik/net/wifi_route.h"

namespace tavix::mikrotik::net {

QCoro::Task<std::optional<int>> WifiRoute::openTunnel(QString, int) {
    co_return std::nullopt;
}

} // namespace tavix::mikrotik::net
