// Hotspot user profiles, hotspot servers and their server profiles, address pools, DHCP leases
// and the WAN port over the RouterOS API.

#include "infrastructure/mikrotik/api/router_os_api_client.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::api {

namespace {

// Reads and edits hotspot user profiles, hotspot servers and server profiles, address pools, DHCP
// leases and the state of one interface by building RouterOS API sentences and sending them
// through the client's print, run and idOf helpers. Reads pass a comma list of property names to
// print and turn each returned TextRow into a domain value, mostly through toRouterRow and a
// fromRow factory. Writes first look up an item's .id by name, then send a /set or /remove command
// that carries =.id=. The three path constants are shared by the read and write methods, so both
// address the same menu.
const QString profilePath = u"/ip/hotspot/user/profile"_s;
const QString serverPath = u"/ip/hotspot"_s;
const QString serverProfilePath = u"/ip/hotspot/profile"_s;

// Converts every row with toRouterRow, keeping their order, for factories that take RouterRow
// lists instead of TextRow.
QList<RouterRow> routerRows(const QList<TextRow> &rows) {
    QList<RouterRow> out;
    out.reserve(rows.size());
    for (const TextRow &row : rows) {
        out << toRouterRow(row);
    }
    return out;
}

// The non-empty values of one attribute, in row order.
QStringList valuesOf(const QList<TextRow> &rows, const QString &key) {
    QStringList out;
    for (const TextRow &row : rows) {
        if (const QString value = row.value(key); !value.isEmpty()) {
            out << value;
        }
    }
    return out;
}

} // namespace

QCoro::Task<QStringList> RouterOsApiClient::getHotspotProfiles() {
    // Only the name column is fetched. valuesOf drops rows without a name, so the list can be
    // shorter than the number of rows returned.
    const QList<TextRow> rows = co_await print(profilePath, u"name"_s);
    co_return valuesOf(rows, u"name"_s);
}

QCoro::Task<QList<HotspotProfileInfo>> RouterOsApiClient::getHotspotProfileInfos() {
    const QList<TextRow> rows = co_await print(
        profilePath,
        u".id,name,rate-limit,shared-users,session-timeout,idle-timeout,keepalive-timeout,add-mac-cookie,mac-cookie-timeout,address-pool,on-login,default"_s);
    QList<HotspotProfileInfo> profiles;
    for (const TextRow &row : rows) {
        // A row whose built profile has an empty name is skipped, not reported.
        HotspotProfileInfo profile = HotspotProfileInfo::fromRow(toRouterRow(row));
        if (!profile.name.isEmpty()) {
            profiles << std::move(profile);
        }
    }
    co_return profiles;
}

QCoro::Task<> RouterOsApiClient::addHotspotProfile(HotspotProfileSpec spec) {
    QStringList command{profilePath + u"/add"_s};
    // The /add word comes first and fieldWords follows with the spec's fields. No existence check
    // is made, so the router alone accepts or refuses a duplicate name.
    command << fieldWords(spec.toRouterFields());
    co_await run(command);
}

QCoro::Task<> RouterOsApiClient::updateHotspotProfile(QString currentName, HotspotProfileSpec spec) {
    // The .id is looked up under the old name, because this same /set may rename the profile.
    const QString id = co_await idOf(profilePath, currentName, RouterItemKind::profile);
    RouterFields fields = spec.toRouterFields(true);
    // When the name is unchanged, its field is dropped, so /set renames only when spec.name
    // differs. For example, currentName "basic" with spec.name "basic" sends no =name= word.
    if (spec.name == currentName) {
        fields.removeIf([](const auto &field) { return field.first == u"name"_s; });
    }
    QStringList command{profilePath + u"/set"_s, u"=.id="_s + id};
    command << fieldWords(fields);
    co_await run(command);
}

QCoro::Task<> RouterOsApiClient::removeHotspotProfile(QString name) {
    const QString id = co_await idOf(profilePath, name, RouterItemKind::profile);
    const QStringList command{profilePath + u"/remove"_s, u"=.id="_s + id};
    co_await run(command);
}

QCoro::Task<QList<HotspotServerDir>> RouterOsApiClient::getHotspotServerDirs() {
    const QList<TextRow> servers = co_await print(serverPath, u"name,profile,disabled"_s);
    // Server profiles are printed with no property list, so all of their properties reach
    // HotspotServerDir::fromRows together with each server's name, profile and disabled columns.
    const QList<TextRow> profiles = co_await print(serverProfilePath);
    co_return HotspotServerDir::fromRows(routerRows(servers), routerRows(profiles));
}

QCoro::Task<> RouterOsApiClient::setHotspotProfileHtmlDirectory(QString serverProfile, QString folder) {
    const QString id = co_await idOf(serverProfilePath, serverProfile, RouterItemKind::serverProfile);
    const QStringList command{serverProfilePath + u"/set"_s, u"=.id="_s + id, u"=html-directory="_s + folder};
    co_await run(command);
}

QCoro::Task<QStringList> RouterOsApiClient::getHotspotInterfaces() {
    const QList<TextRow> rows = co_await print(serverPath, u"interface"_s);
    QStringList interfaces = valuesOf(rows, u"interface"_s);
    // Several hotspot servers can share one interface. removeDuplicates keeps the first occurrence
    // of each name and preserves their order.
    interfaces.removeDuplicates();
    co_return interfaces;
}

QCoro::Task<QStringList> RouterOsApiClient::getIpPools() {
    const QList<TextRow> rows = co_await print(u"/ip/pool"_s, u"name"_s);
    co_return valuesOf(rows, u"name"_s);
}

QCoro::Task<QList<DhcpLease>> RouterOsApiClient::getDhcpLeases() {
    const QList<TextRow> rows =
        co_await print(u"/ip/dhcp-server/lease"_s, u"address,mac-address,host-name,status"_s, QStringList(), true);
    QList<DhcpLease> leases;
    leases.reserve(rows.size());
    for (const TextRow &row : rows) {
        leases << DhcpLease::fromRow(toRouterRow(row));
    }
    co_return leases;
}

QCoro::Task<WanStatus> RouterOsApiClient::wanStatus(QString iface) {
    // ?name= is an API query word, so the router returns only that interface. An unknown name
    // returns no rows, and the method returns a default-constructed status without setting found.
    const QStringList query{u"?name="_s + iface};
    const QList<TextRow> interfaces = co_await print(u"/interface"_s, u"name,running"_s, query);
    WanStatus status;
    if (interfaces.isEmpty()) {
        co_return status;
    }
    status.found = true;
    status.running = RouterValues::toBool(interfaces.first().value(u"running"_s));
    // The DHCP client only adds detail: without it the port's state still stands.
    try {
        const QList<TextRow> clients = co_await print(u"/ip/dhcp-client"_s, u"interface,status,address"_s);
        for (const TextRow &row : clients) {
            // If several DHCP clients match the interface, the last matching row sets status and
            // address.
            if (row.value(u"interface"_s) == iface) {
                status.dhcpStatus = row.value(u"status"_s);
                status.address = row.value(u"address"_s);
            }
        }
    } catch (const MikroTikException &) {
        // Only MikroTikException is absorbed here. Any other exception type still propagates out
        // of wanStatus.
        status.dhcpStatus.clear();
        status.address.clear();
    }
    co_return status;
}

} // namespace tavix::mikrotik::api
