// Device, site and internet blocking, the anti-tethering TTL rule and the clean-up of the
// router's transient tables over the RouterOS API. The application finds its own router rows by
// their fixed comments and leaves every other row alone.

#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/site_domains.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::api {

namespace {

const QString bindingPath = u"/ip/hotspot/ip-binding"_s;
const QString dnsStaticPath = u"/ip/dns/static"_s;
const QString filterPath = u"/ip/firewall/filter"_s;
const QString manglePath = u"/ip/firewall/mangle"_s;

constexpr int idsPerRemoval = 50;

bool enabled(const TextRow &row) {
    return !RouterValues::toBool(row.value(u"disabled"_s));
}

QStringList removeCommand(const QString &path, const QString &id) {
    return {path + u"/remove"_s, u"=.id="_s + id};
}

QStringList setCommand(const QString &path, const QString &id, const QString &word) {
    return {path + u"/set"_s, u"=.id="_s + id, word};
}

TtlRuleStatus ttlStatusOf(const QList<TextRow> &rules) {
    TtlRuleStatus status;
    if (rules.isEmpty()) {
        return status;
    }
    status.installed = true;
    status.allEnabled = std::all_of(rules.cbegin(), rules.cend(), [](const TextRow &rule) {
        return enabled(rule) && !rule.value(u"out-interface"_s).isEmpty();
    });
    status.firstId = rules.first().value(u".id"_s);
    for (const TextRow &rule : rules) {
        if (const QString iface = rule.value(u"out-interface"_s); !iface.isEmpty()) {
            status.outInterfaces << iface;
        }
    }
    return status;
}

} // namespace

QCoro::Task<QList<TextRow>> RouterOsApiClient::ownRows(QString path, QString proplist, QString comment) {
    const QStringList query{u"?comment="_s + comment};
    const QList<TextRow> rows = co_await print(path, proplist, query);
    QList<TextRow> own;
    for (const TextRow &row : rows) {
        if (row.value(u"comment"_s) == comment) {
            own << row;
        }
    }
    co_return own;
}

QCoro::Task<QList<TextRow>> RouterOsApiClient::ownSiteBlocks() {
    const QList<TextRow> rows = co_await print(dnsStaticPath, u".id,comment,regexp,name"_s);
    QList<TextRow> own;
    for (const TextRow &row : rows) {
        if (row.value(u"comment"_s).startsWith(RuleMarkers::siteBlockPrefix)) {
            own << row;
        }
    }
    co_return own;
}

QCoro::Task<QList<TextRow>> RouterOsApiClient::blockedBindings(QString mac) {
    const QList<TextRow> rows = co_await print(bindingPath, u".id,mac-address,type"_s);
    QList<TextRow> blocked;
    for (const TextRow &row : rows) {
        if (row.value(u"mac-address"_s).toUpper() == mac && row.value(u"type"_s) == u"blocked"_s) {
            blocked << row;
        }
    }
    co_return blocked;
}

QCoro::Task<> RouterOsApiClient::blockDevice(QString macAddress, QString comment) {
    const QString mac = ClientRules::blockedMac(macAddress);
    const QList<TextRow> existing = co_await blockedBindings(mac);
    if (!existing.isEmpty()) {
        co_return;
    }
    const QStringList command{bindingPath + u"/add"_s, u"=mac-address="_s + mac, u"=type=blocked"_s,
                              u"=comment="_s + RuleMarkers::macBlockComment(comment)};
    co_await run(command);
}

QCoro::Task<> RouterOsApiClient::unblockDevice(QString macAddress) {
    const QString mac = ClientRules::blockedMac(macAddress);
    const QList<TextRow> bindings = co_await blockedBindings(mac);
    for (const TextRow &binding : bindings) {
        co_await run(removeCommand(bindingPath, binding.value(u".id"_s)));
    }
}

QCoro::Task<QList<BlockedDevice>> RouterOsApiClient::listBlockedDevices() {
    const QList<TextRow> rows =
        co_await print(bindingPath, u".id,mac-address,type,comment,disabled"_s, QStringList(), true);
    QList<BlockedDevice> devices;
    for (const TextRow &row : rows) {
        if (row.value(u"type"_s) == u"blocked"_s && !row.value(u"mac-address"_s).isEmpty()) {
            devices << BlockedDevice::fromRow(toRouterRow(row));
        }
    }
    co_return devices;
}

QCoro::Task<> RouterOsApiClient::blockSite(QString site) {
    const QString domain = normalizeDomain(site);
    const QString comment = RuleMarkers::siteBlockPrefix + domain;
    const QList<TextRow> blocks = co_await ownSiteBlocks();
    if (std::any_of(blocks.cbegin(), blocks.cend(),
                    [&](const TextRow &row) { return row.value(u"comment"_s) == comment; })) {
        co_return;
    }
    const QStringList command{dnsStaticPath + u"/add"_s, u"=regexp="_s + domainRegexp(domain),
                              u"=address=0.0.0.0"_s, u"=comment="_s + comment};
    co_await run(command);
}

QCoro::Task<> RouterOsApiClient::unblockSite(QString site) {
    const QString comment = RuleMarkers::siteBlockPrefix + normalizeDomain(site);
    const QList<TextRow> blocks = co_await ownSiteBlocks();
    for (const TextRow &row : blocks) {
        if (row.value(u"comment"_s) == comment) {
            co_await run(removeCommand(dnsStaticPath, row.value(u".id"_s)));
        }
    }
}

QCoro::Task<QStringList> RouterOsApiClient::listBlockedSites() {
    const QList<TextRow> blocks = co_await ownSiteBlocks();
    QStringList domains;
    for (const TextRow &row : blocks) {
        if (const QString domain = row.value(u"comment"_s).mid(RuleMarkers::siteBlockPrefix.size());
            !domain.isEmpty()) {
            domains << domain;
        }
    }
    domains.removeDuplicates();
    std::sort(domains.begin(), domains.end());
    co_return domains;
}

QCoro::Task<bool> RouterOsApiClient::internetBlocked() {
    const QList<TextRow> rules = co_await ownRows(filterPath, u".id,comment,disabled"_s, RuleMarkers::internetCut);
    co_return std::any_of(rules.cbegin(), rules.cend(), enabled);
}

QCoro::Task<> RouterOsApiClient::setInternetBlocked(bool blocked) {
    const QList<TextRow> rules = co_await ownRows(filterPath, u".id,comment,disabled"_s, RuleMarkers::internetCut);
    if (!blocked) {
        for (const TextRow &rule : rules) {
            co_await run(removeCommand(filterPath, rule.value(u".id"_s)));
        }
        co_return;
    }
    if (std::any_of(rules.cbegin(), rules.cend(), enabled)) {
        co_return;
    }
    if (!rules.isEmpty()) {
        for (const TextRow &rule : rules) {
            co_await run(setCommand(filterPath, rule.value(u".id"_s), u"=disabled=no"_s));
        }
        co_return;
    }
    // The drop rule goes before every existing rule, so nothing ahead of it lets traffic through.
    const QList<TextRow> all = co_await print(filterPath, u".id"_s);
    QStringList command{filterPath + u"/add"_s, u"=chain=forward"_s, u"=action=drop"_s,
                        u"=comment="_s + RuleMarkers::internetCut};
    if (!all.isEmpty() && !all.first().value(u".id"_s).isEmpty()) {
        command << u"=place-before="_s + all.first().value(u".id"_s);
    }
    co_await run(command);
}

QCoro::Task<TtlRuleStatus> RouterOsApiClient::getTtlRuleStatus() {
    const QList<TextRow> rules =
        co_await ownRows(manglePath, u".id,comment,disabled,out-interface"_s, RuleMarkers::ttl);
    co_return ttlStatusOf(rules);
}

QCoro::Task<TtlRuleStatus> RouterOsApiClient::setTtlRule(bool on) {
    const QList<TextRow> rules =
        co_await ownRows(manglePath, u".id,comment,disabled,out-interface"_s, RuleMarkers::ttl);
    QList<TextRow> kept;
    for (const TextRow &rule : rules) {
        if (rule.value(u"out-interface"_s).isEmpty()) {
            co_await run(removeCommand(manglePath, rule.value(u".id"_s)));
        } else {
            kept << rule;
        }
    }
    if (!on) {
        for (const TextRow &rule : std::as_const(kept)) {
            if (enabled(rule)) {
                co_await run(setCommand(manglePath, rule.value(u".id"_s), u"=disabled=yes"_s));
            }
        }
    } else {
        const QStringList interfaces = co_await getHotspotInterfaces();
        if (interfaces.isEmpty()) {
            throw MikroTikException(ClientRules::noHotspotForTtlText);
        }
        QSet<QString> covered;
        for (const TextRow &rule : std::as_const(kept)) {
            covered.insert(rule.value(u"out-interface"_s));
            if (!enabled(rule)) {
                co_await run(setCommand(manglePath, rule.value(u".id"_s), u"=disabled=no"_s));
            }
        }
        for (const QString &iface : interfaces) {
            if (covered.contains(iface)) {
                continue;
            }
            const QStringList command{manglePath + u"/add"_s,           u"=chain=postrouting"_s,
                                      u"=action=change-ttl"_s,          u"=new-ttl=set:1"_s,
                                      u"=out-interface="_s + iface,     u"=passthrough=no"_s,
                                      u"=comment="_s + RuleMarkers::ttl};
            co_await run(command);
        }
    }
    co_return co_await getTtlRuleStatus();
}

QCoro::Task<int> RouterOsApiClient::removeAllOf(QString table, QString label, std::shared_ptr<QStringList> errors) {
    int removed = 0;
    std::exception_ptr failure;
    try {
        const QList<TextRow> rows = co_await print(table, u".id"_s, QStringList(), true);
        QStringList ids;
        for (const TextRow &row : rows) {
            if (const QString id = row.value(u".id"_s); !id.isEmpty()) {
                ids << id;
            }
        }
        for (const QStringList &chunk : ClientRules::chunks(ids, idsPerRemoval)) {
            const QStringList command{table + u"/remove"_s, u"=.id="_s + chunk.join(u',')};
            co_await run(command);
            removed += int(chunk.size());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        *errors << RouterRefreshReport::stepError(label, failure, removed);
    }
    co_return removed;
}

QCoro::Task<RouterRefreshReport> RouterOsApiClient::refreshRouter(bool sessions, bool connections, bool cookies,
                                                                  bool dns) {
    RouterRefreshReport report;
    auto errors = std::make_shared<QStringList>();
    if (cookies) {
        report.cookies = co_await removeAllOf(u"/ip/hotspot/cookie"_s, RouterRefreshReport::cookiesLabel, errors);
    }
    if (sessions) {
        report.sessions =
            co_await removeAllOf(u"/ip/hotspot/active"_s, RouterRefreshReport::sessionsLabel, errors);
    }
    if (dns) {
        std::exception_ptr failure;
        try {
            const QStringList command{u"/ip/dns/cache/flush"_s};
            co_await run(command);
            report.dnsFlushed = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            *errors << RouterRefreshReport::dnsError(failure);
        }
    }
    if (connections) {
        report.connections =
            co_await removeAllOf(u"/ip/firewall/connection"_s, RouterRefreshReport::connectionsLabel, errors);
    }
    report.errors = *errors;
    co_return report;
}

} // namespace tavix::mikrotik::api
