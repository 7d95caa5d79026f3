#pragma once

#include <QCoro/QCoroTask>
#include <memory>

namespace tavix::mikrotik {
class MikroTikClient;
}

namespace tavix::router_tools {

// Whether the router has its internet: an active default route (0.0.0.0/0), or any DHCP client
// that is bound, or any PPPoE client that runs, whatever port it is on. Each is one read; a read
// that fails gives nothing, so a router that cannot be read counts as offline. Never fails.
QCoro::Task<bool> internetUp(std::shared_ptr<mikrotik::MikroTikClient> client);

} // namespace tavix::router_tools
