// System operations over REST: resources, identity, clock and NTP.

#include "infrastructure/mikrotik/rest/router_os_rest_client.h"

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::rest {

QCoro::Task<> RouterOsRestClient::ping() {
    co_await getSystemResource();
}

QCoro::Task<RouterResource> RouterOsRestClient::getSystemResource() {
    const RouterRow row = co_await getMap(u"/system/resource"_s);
    co_return RouterResource::fromRow(row);
}

QCoro::Task<QString> RouterOsRestClient::getSystemIdentity() {
    const RouterRow row = co_await getMap(u"/system/identity"_s);
    co_return rowText(row, u"name"_s);
}

} // namespace tavix::mikrotik::rest
