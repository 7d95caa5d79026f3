// Hotspot user profiles, hotspot servers, pools, leases and the WAN port over REST.

#include "infrastructure/mikrotik/rest/router_os_rest_client.h"

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::rest {

namespace {

// Per-user hotspot profiles live here; the server-side hotspot profiles that hold the HTML
// directory are under serverProfilePath.
const QString profilePath = u"/ip/hotspot/user/profile"_s;
const QString serverProfilePath = u"/ip/hotspot/profile"_s;

// Copies each field pair into a JSON request body; if a key appears twice, QJsonObject::insert
// keeps the later value.
QJsonObject bodyOf(const RouterFields &fields) {
    QJsonObject body;
    for (const auto &[key, value] : fields) {
        body.insert(key, value);
    }
    return body;
}

} // namespace

// Returns only the profile names. Rows whose name text is empty are skipped, so an empty list
// means the router returned no named profiles.
QCoro::Task<QStringList> RouterOsRestClient::getHotspotProfiles() {
    const QList<RouterRow> rows = co_await getList(profilePath);
    QStringList names;
    for (const RouterRow &row : rows) {
        const QString name = rowText(row, u"name"_s);
        if (!name.isEmpty()) {
            names << name;
        }
    }
    co_return names;
}

QCoro::Task<QList<HotspotProfileInfo>> RouterOsRestClient::getHotspotProfileInfos() {
    const QList<RouterRow> rows = co_await getList(profilePath);
    QList<HotspotProfileInfo> profiles;
    for (const RouterRow &row : rows) {
        HotspotProfileInfo profile = HotspotProfileInfo::fromRow(row);
        if (!profile.name.isEmpty()) {
            profiles << profile;
        }
    }
    co_return profiles;
}

// Creates the profile with a PUT of the fields the spec produces when given false;
// updateHotspotProfile passes true instead.
QCoro::Task<> RouterOsRestClient::addHotspotProfile(HotspotProfileSpec spec) {
    co_await send("PUT", profilePath, bodyOf(spec.toRouterFields(false)));
}

// Resolves the .id from the current name before patching, so a rename is applied to the old
// record. When the name is unchanged, the name key is dropped so only the other fields change. For
// currentName "1h" and spec.name "2h", the name stays in the body and the profile is renamed.
QCoro::Task<> RouterOsRestClient::updateHotspotProfile(QString currentName, HotspotProfileSpec spec) {
    const QString id = co_await idOf(profilePath, currentName, RouterItemKind::profile);
    QJsonObject body = bodyOf(spec.toRouterFields(true));
    if (spec.name == currentName) {
        body.remove(u"name"_s);
    }
    co_await send("PATCH", profilePath + u'/' + pathValue(id), body);
}

// The .id is looked up by name first, because the DELETE addresses the record by id.
QCoro::Task<> RouterOsRestClient::removeHotspotProfile(QString name) {
    const QString id = co_await idOf(profilePath, name, RouterItemKind::profile);
    co_await send("DELETE", profilePath + u'/' + pathValue(id));
}

QCoro::Task<QList<HotspotServerDir>> RouterOsRestClient::getHotspotServerDirs() {
    // Makes two requests in sequence: the servers with only name, profile and disabled, then every
    // server profile. fromRows pairs them, and a failure of either request fails the whole call.
    const QList<RouterRow> servers = co_await getList(u"/ip/hotspot"_s, u".proplist=name,profile,disabled"_s);
    const QList<RouterRow> profiles = co_await getList(serverProfilePath);
    co_return HotspotServerDir::fromRows(servers, profiles);
}

// Patches only html-directory, and it does so on the named server profile, not on a user profile.
QCoro::Task<> RouterOsRestClient::setHotspotProfileHtmlDirectory(QString serverProfile, QString folder) {
    const QString id = co_await idOf(serverProfilePath, serverProfile, RouterItemKind::serverProfile);
    const QJsonObject body{{u"html-directory"_s, folder}};
    co_await send("PATCH", serverProfilePath + u'/' + pathValue(id), body);
}

QCoro::Task<QStringList> RouterOsRestClient::getIpPools() {
    // Applies the same empty-name filtering as getHotspotProfiles, but asks the router for the
    // name column only.
    const QList<RouterRow> rows = co_await getList(u"/ip/pool"_s, u".proplist=name"_s);
    QStringList names;
    for (const RouterRow &row : rows) {
        const QString name = rowText(row, u"name"_s);
        if (!name.isEmpty()) {
            names << name;
        }
    }
    co_return names;
}

QCoro::Task<QList<DhcpLease>> RouterOsRestClient::getDhcpLeases() {
    const QList<RouterRow> rows =
        co_await getList(u"/ip/dhcp-server/lease"_s, u".proplist=address,mac-address,host-name,status"_s, true);
    QList<DhcpLease> leases;
    for (const RouterRow &row : rows) {
        // Every lease row is kept even when its fields are blank, unlike the name-filtered lists
        // above.
        leases << DhcpLease::fromRow(row);
    }
    co_return leases;
}

// The interface list is filtered by name on the router side. With no matching row, a
// default-constructed WanStatus is returned and found is not set.
QCoro::Task<WanStatus> RouterOsRestClient::wanStatus(QString iface) {
    const QList<RouterRow> interfaces =
        co_await getList(u"/interface"_s, u"name="_s + queryValue(iface) + u"&.proplist=name,running"_s);
    WanStatus status;
    if (interfaces.isEmpty()) {
        co_return status;
    }
    status.found = true;
    status.running = RouterValues::toBool(interfaces.first().value(u"running"_s));
    try {
        const QList<RouterRow> clients =
            co_await getList(u"/ip/dhcp-client"_s, u".proplist=interface,status,address"_s);
        // DHCP clients are matched here by exact interface name. If several match, the last one's
        // status and address win.
        for (const RouterRow &row : clients) {
            if (rowText(row, u"interface"_s) == iface) {
                status.dhcpStatus = rowText(row, u"status"_s);
                status.address = rowText(row, u"address"_s);
            }
        }
    } catch (...) {
        // Without the DHCP client's state the port is still reported.
    }
    co_return status;
}

} // namespace tavix::mikrotik::rest
