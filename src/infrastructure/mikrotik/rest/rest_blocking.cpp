// Device, site and internet blocking and the anti-tethering TTL rule over REST.

#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/rest/router_os_rest_client.h"
#include "infrastructure/mikrotik/site_domains.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::rest {

namespace {

const QString bindingPath = u"/ip/hotspot/ip-binding"_s;
const QString dnsPath = u"/ip/dns/static"_s;
const QString filterPath = u"/ip/firewall/filter"_s;
const QString manglePath = u"/ip/firewall/mangle"_s;

bool isDisabled(const RouterRow &row) {
    return rowText(row, u"disabled"_s) == u"true"_s;
}

QList<RouterRow> withComment(const QList<RouterRow> &rows, const QString &comment) {
    QList<RouterRow> own;
    for (const RouterRow &row : rows) {
        if (rowText(row, u"comment"_s) == comment) {
            own << row;
        }
    }
    return own;
}

} // namespace

QCoro::Task<QList<RouterRow>> RouterOsRestClient::blockedBindings(QString mac) {
    const QList<RouterRow> rows = co_await getList(bindingPath, u".proplist=.id,mac-address,type"_s);
    QList<RouterRow> blocked;
    for (const RouterRow &row : rows) {
        if (rowText(row, u"mac-address"_s).toUpper() == mac && rowText(row, u"type"_s) == u"blocked"_s) {
            blocked << row;
        }
    }
    co_return blocked;
}

QCoro::Task<> RouterOsRestClient::blockDevice(QString macAddress, QString comment) {
    const QString mac = ClientRules::blockedMac(macAddress);
    const QList<RouterRow> existing = co_await blockedBindings(mac);
    if (!existing.isEmpty()) {
        co_return;
    }
    const QJsonObject body{{u"mac-address"_s, mac},
                           {u"type"_s, u"blocked"_s},
                           {u"comment"_s, RuleMarkers::macBlockComment(comment)}};
    co_await send("PUT", bindingPath, body);
}

QCoro::Task<> RouterOsRestClient::unblockDevice(QString macAddress) {
    // An empty MAC would match the blocks made by address only.
    const QList<RouterRow> rows = co_await blockedBindings(ClientRules::blockedMac(macAddress));
    for (const RouterRow &row : rows) {
        co_await send("DELETE", bindingPath + u'/' + pathValue(rowText(row, u".id"_s)));
    }
}

QCoro::Task<QList<BlockedDevice>> RouterOsRestClient::listBlockedDevices() {
    const QList<RouterRow> rows =
        co_await getList(bindingPath, u".proplist=.id,mac-address,type,comment,disabled"_s, true);
    QList<BlockedDevice> devices;
    for (const RouterRow &row : rows) {
        if (rowText(row, u"type"_s) == u"blocked"_s && !rowText(row, u"mac-address"_s).isEmpty()) {
            devices << BlockedDevice::fromRow(row);
        }
    }
    co_return devices;
}

QCoro::Task<QList<RouterRow>> RouterOsRestClient::ownSiteRows() {
    const QList<RouterRow> rows = co_await getList(dnsPath, u".proplist=.id,comment,regexp,name"_s);
    QList<RouterRow> own;
    for (const RouterRow &row : rows) {
        if (rowText(row, u"comment"_s).startsWith(RuleMarkers::siteBlockPrefix)) {
            own << row;
        }
    }
    co_return own;
}

QCoro::Task<> RouterOsRestClient::blockSite(QString site) {
    const QString domain = normalizeDomain(site);
    const QString comment = RuleMarkers::siteBlockPrefix + domain;
    const QList<RouterRow> own = co_await ownSiteRows();
    if (!withComment(own, comment).isEmpty()) {
        co_return;
    }
    const QJsonObject body{{u"regexp"_s, domainRegexp(domain)}, {u"address"_s, u"0.0.0.0"_s}, {u"comment"_s, comment}};
    co_await send("PUT", dnsPath, body);
}

QCoro::Task<> RouterOsRestClient::unblockSite(QString site) {
    const QString comment = RuleMarkers::siteBlockPrefix + normalizeDomain(site);
    const QList<RouterRow> own = co_await ownSiteRows();
    for (const RouterRow &row : withComment(own, comment)) {
        co_await send("DELETE", dnsPath + u'/' + pathValue(rowText(row, u".id"_s)));
    }
}

QCoro::Task<QStringList> RouterOsRestClient::listBlockedSites() {
    const QList<RouterRow> own = co_await ownSiteRows();
    QStringList sites;
    for (const RouterRow &row : own) {
        const QString domain = rowText(row, u"comment"_s).mid(RuleMarkers::siteBlockPrefix.size());
        if (!domain.isEmpty() && !sites.contains(domain)) {
            sites << domain;
        }
    }
    std::sort(sites.begin(), sites.end());
    co_return sites;
}

QCoro::Task<QList<RouterRow>> RouterOsRestClient::ownCutRules() {
    const QList<RouterRow> rows = co_await getList(filterPath, u".proplist=.id,comment,disabled"_s, true);
    co_return withComment(rows, RuleMarkers::internetCut);
}

QCoro::Task<bool> RouterOsRestClient::internetBlocked() {
    const QList<RouterRow> own = co_await ownCutRules();
    co_return std::any_of(own.cbegin(), own.cend(), [](const RouterRow &row) { return !isDisabled(row); });
}

QCoro::Task<> RouterOsRestClient::setInternetBlocked(bool blocked) {
    const QList<RouterRow> own = co_await ownCutRules();
    if (!blocked) {
        for (const RouterRow &row : own) {
            co_await send("DELETE", filterPath + u'/' + pathValue(rowText(row, u".id"_s)));
        }
        co_return;
    }
    if (std::any_of(own.cbegin(), own.cend(), [](const RouterRow &row) { return !isDisabled(row); })) {
        co_return;
    }
    if (!own.isEmpty()) {
        const QJsonObject body{{u"disabled"_s, u"false"_s}};
        for (const RouterRow &row : own) {
            co_await send("PATCH", filterPath + u'/' + pathValue(rowText(row, u".id"_s)), body);
        }
        co_return;
    }
    const QList<RouterRow> all = co_await getList(filterPath, u".proplist=.id"_s, true);
    const QString first = all.isEmpty() ? QString() : rowText(all.first(), u".id"_s);
    QJsonObject body{{u"chain"_s, u"forward"_s}, {u"action"_s, u"drop"_s}, {u"comment"_s, RuleMarkers::internetCut}};
    if (!first.isEmpty()) {
        body.insert(u"place-before"_s, first);
    }
    co_await send("PUT", filterPath, body, QString(), true);
}

QCoro::Task<QList<RouterRow>> RouterOsRestClient::ownTtlRules() {
    const QList<RouterRow> rows =
        co_await getList(manglePath, u".proplist=.id,comment,disabled,out-interface,action,chain"_s, true);
    co_return withComment(rows, RuleMarkers::ttl);
}

QCoro::Task<QStringList> RouterOsRestClient::hotspotInterfaces() {
    const QList<RouterRow> rows = co_await getList(u"/ip/hotspot"_s, u".proplist=name,interface"_s);
    QStringList interfaces;
    for (const RouterRow &row : rows) {
        const QString name = rowText(row, u"interface"_s);
        if (!name.isEmpty() && !interfaces.contains(name)) {
            interfaces << name;
        }
    }
    co_return interfaces;
}

QCoro::Task<TtlRuleStatus> RouterOsRestClient::getTtlRuleStatus() {
    const QList<RouterRow> own = co_await ownTtlRules();
    TtlRuleStatus status;
    if (own.isEmpty()) {
        co_return status;
    }
    status.installed = true;
    status.firstId = rowText(own.first(), u".id"_s);
    status.allEnabled = true;
    for (const RouterRow &row : own) {
        const QString out = rowText(row, u"out-interface"_s);
        if (isDisabled(row) || out.isEmpty()) {
            status.allEnabled = false;
        }
        if (!out.isEmpty()) {
            status.outInterfaces << out;
        }
    }
    co_return status;
}

QCoro::Task<TtlRuleStatus> RouterOsRestClient::setTtlRule(bool enabled) {
    const QList<RouterRow> own = co_await ownTtlRules();
    QList<RouterRow> placed;
    for (const RouterRow &row : own) {
        if (rowText(row, u"out-interface"_s).isEmpty()) {
            co_await send("DELETE", manglePath + u'/' + pathValue(rowText(row, u".id"_s)));
        } else {
            placed << row;
        }
    }
    if (!enabled) {
        const QJsonObject body{{u"disabled"_s, u"true"_s}};
        for (const RouterRow &row : std::as_const(placed)) {
            if (!isDisabled(row)) {
                co_await send("PATCH", manglePath + u'/' + pathValue(rowText(row, u".id"_s)), body);
            }
        }
    } else {
        const QStringList interfaces = co_await hotspotInterfaces();
        if (interfaces.isEmpty()) {
            throw MikroTikException(ClientRules::noHotspotForTtlText);
        }
        QStringList covered;
        const QJsonObject enable{{u"disabled"_s, u"false"_s}};
        for (const RouterRow &row : std::as_const(placed)) {
            covered << rowText(row, u"out-interface"_s);
            if (isDisabled(row)) {
                co_await send("PATCH", manglePath + u'/' + pathValue(rowText(row, u".id"_s)), enable);
            }
        }
        for (const QString &interface : interfaces) {
            if (covered.contains(interface)) {
                continue;
            }
            const QJsonObject body{{u"chain"_s, u"postrouting"_s},  {u"action"_s, u"change-ttl"_s},
                                   {u"new-ttl"_s, u"set:1"_s},      {u"out-interface"_s, interface},
                                   {u"passthrough"_s, u"no"_s},     {u"comment"_s, RuleMarkers::ttl}};
            co_await send("PUT", manglePath, body);
        }
    }
    co_return co_await getTtlRuleStatus();
}

} // namespace tavix::mikrotik::rest
