// Router refresh, remote access, the administrator's MAC, typed commands, reset and reboot over REST.

#include "infrastructure/mikrotik/rest/router_os_rest_client.h"

#include "infrastructure/mikrotik/router_text.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::rest {

namespace {

TextRow textRow(const QJsonObject &object) {
    TextRow row;
    for (auto it = object.begin(); it != object.end(); ++it) {
        row.insert(it.key(), it.value().isNull() ? QString() : RouterValues::str(it.value().toVariant()));
    }
    return row;
}

// Whether a failure of a reboot or reset means the router went away after the request was sent.
bool routerWentAway(const std::exception_ptr &error) {
    return dynamic_cast<const RestNoAnswerException *>(asMikroTikException(error)) != nullptr;
}

} // namespace

QCoro::Task<int> RouterOsRestClient::removeAllRows(QString path, QString label, QStringList *errors) {
    int removed = 0;
    std::exception_ptr failure;
    try {
        const QList<RouterRow> rows = co_await getList(path, u".proplist=.id"_s, true);
        for (const RouterRow &row : rows) {
            co_await send("DELETE", path + u'/' + pathValue(rowText(row, u".id"_s)));
            ++removed;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        *errors << RouterRefreshReport::stepError(label, failure, removed);
    }
    co_return removed;
}

QCoro::Task<RouterRefreshReport> RouterOsRestClient::refreshRouter(bool sessions, bool connections, bool cookies,
                                                                   bool dns) {
    RouterRefreshReport report;
    if (cookies) {
        report.cookies = co_await removeAllRows(u"/ip/hotspot/cookie"_s, RouterRefreshReport::cookiesLabel, &report.errors);
    }
    if (sessions) {
        report.sessions =
            co_await removeAllRows(u"/ip/hotspot/active"_s, RouterRefreshReport::sessionsLabel, &report.errors);
    }
    if (dns) {
        std::exception_ptr failure;
        try {
            co_await send("POST", u"/ip/dns/cache/flush"_s);
            report.dnsFlushed = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            report.errors << RouterRefreshReport::dnsError(failure);
        }
    }
    if (connections) {
        report.connections =
            co_await removeAllRows(u"/ip/firewall/connection"_s, RouterRefreshReport::connectionsLabel, &report.errors);
    }
    co_return report;
}

QCoro::Task<RouterRow> RouterOsRestClient::firstRowOrEmpty(QString path) {
    RouterRow first;
    try {
        const QJsonValue reply = co_await send("GET", path);
        if (reply.isArray() && !reply.toArray().isEmpty()) {
            first = reply.toArray().first().toObject().toVariantMap();
        } else if (reply.isObject()) {
            first = reply.toObject().toVariantMap();
        }
    } catch (...) {
        // Each part of the remote-access state may be missing on its own.
    }
    co_return first;
}

QCoro::Task<RemoteAccessStatus> RouterOsRestClient::getRemoteAccess() {
    RemoteAccessStatus status;
    const RouterRow cloud = co_await firstRowOrEmpty(u"/ip/cloud"_s);
    const RouterRow resource = co_await firstRowOrEmpty(u"/system/resource"_s);
    status.version = rowText(resource, u"version"_s);
    status.architecture = rowText(resource, u"architecture-name"_s);
    status.dnsName = rowText(cloud, u"dns-name"_s);
    status.publicAddress = rowText(cloud, u"public-address"_s);
    try {
        const QList<RouterRow> addresses = co_await getList(u"/ip/address"_s, u".proplist=address"_s);
        for (const RouterRow &row : addresses) {
            const QString address = rowText(row, u"address"_s).section(u'/', 0, 0);
            if (!address.isEmpty()) {
                status.routerAddresses << address;
            }
        }
    } catch (...) {
        status.routerAddresses.clear();
    }
    try {
        const QList<RouterRow> services = co_await getList(u"/ip/service"_s, u".proplist=name,disabled,port,certificate"_s);
        for (const RouterRow &row : services) {
            const QString name = rowText(row, u"name"_s);
            const bool enabled = rowText(row, u"disabled"_s) != u"true"_s;
            if (name == u"api-ssl"_s) {
                status.apiSslEnabled = enabled;
                status.apiSslPort = static_cast<int>(RouterValues::tryInt(row.value(u"port"_s)).value_or(8729));
            } else if (name == u"api"_s) {
                status.apiEnabled = enabled;
            }
        }
    } catch (...) {
        status.apiSslEnabled = false;
        status.apiEnabled = false;
        status.apiSslPort = 8729;
    }
    try {
        const QList<RouterRow> users = co_await getList(u"/user"_s, u".proplist=name"_s);
        for (const RouterRow &row : users) {
            if (rowText(row, u"name"_s).startsWith(u"tavix"_s)) {
                status.apiUser = rowText(row, u"name"_s);
            }
        }
    } catch (...) {
        status.apiUser.clear();
    }
    co_return status;
}

QCoro::Task<RemoteAccessSetup> RouterOsRestClient::enableRemoteAccess(bool, QString) {
    throw MikroTikException(ClientRules::remoteAccessNeedsApiText);
    co_return RemoteAccessSetup{};
}

QCoro::Task<std::optional<QString>> RouterOsRestClient::adminMacAddress() {
    const QList<RouterRow> sessions = co_await getList(u"/user/active"_s, u".proplist=address,name,via"_s);
    QStringList addresses;
    for (const RouterRow &row : sessions) {
        if (rowText(row, u"name"_s) == m_config.user) {
            addresses << rowText(row, u"address"_s);
        }
    }
    for (auto it = addresses.crbegin(); it != addresses.crend(); ++it) {
        if (it->isEmpty()) {
            continue;
        }
        const QList<RouterRow> arp =
            co_await getList(u"/ip/arp"_s, u"address="_s + queryValue(*it) + u"&.proplist=address,mac-address"_s);
        for (const RouterRow &row : arp) {
            const QString mac = rowText(row, u"mac-address"_s);
            if (!mac.isEmpty()) {
                co_return mac;
            }
        }
    }
    co_return std::nullopt;
}

QCoro::Task<QList<TextRow>> RouterOsRestClient::runCommandPath(QString path, std::optional<TextRow> params) {
    QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || !trimmed.startsWith(u'/')) {
        throw MikroTikException(u"أدخل أمراً يبدأ بشرطة مائلة، مثل /system/resource/print"_s);
    }
    static const QRegularExpression trailingSlashes(u"/+$"_s);
    trimmed.remove(trailingSlashes);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    const QString verb = slash > 0 ? trimmed.mid(slash + 1) : QString();
    const QString menu = slash > 0 ? trimmed.left(slash) : trimmed;
    QJsonObject body;
    QStringList query;
    if (params) {
        for (auto it = params->cbegin(); it != params->cend(); ++it) {
            body.insert(it.key(), it.value());
            query << queryValue(it.key()) + u'=' + queryValue(it.value());
        }
    }
    static const QStringList postVerbs{u"set"_s,     u"remove"_s,         u"run"_s,   u"enable"_s, u"disable"_s,
                                       u"unset"_s,   u"move"_s,           u"reset-counters"_s,     u"flush"_s,
                                       u"make-static"_s, u"reset"_s,       u"clear"_s, u"save"_s,   u"load"_s};
    QJsonValue reply;
    if (verb == u"print"_s || verb == u"getall"_s) {
        reply = co_await send("GET", menu, std::nullopt, query.join(u'&'), true);
    } else if (verb == u"add"_s) {
        reply = co_await send("PUT", menu, body, QString(), true);
    } else if (postVerbs.contains(verb) || trimmed.endsWith(u"/device-mode/update"_s)) {
        reply = co_await send("POST", trimmed, body, QString(), true);
    } else {
        reply = co_await send("GET", trimmed, std::nullopt, query.join(u'&'), true);
    }
    QList<TextRow> rows;
    if (reply.isArray()) {
        for (const QJsonValue &item : reply.toArray()) {
            if (item.isObject()) {
                rows << textRow(item.toObject());
            }
        }
    } else if (reply.isObject()) {
        rows << textRow(reply.toObject());
    }
    co_return rows;
}

QCoro::Task<> RouterOsRestClient::resetAndRun(QString fileName) {
    const QJsonObject body{{u"no-defaults"_s, u"yes"_s},
                           {u"keep-users"_s, u"yes"_s},
                           {u"skip-backup"_s, u"yes"_s},
                           {u"run-after-reset"_s, fileName}};
    std::exception_ptr failure;
    try {
        co_await send("POST", u"/system/reset-configuration"_s, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !routerWentAway(failure)) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> RouterOsRestClient::rebootRouter() {
    std::exception_ptr failure;
    try {
        co_await send("POST", u"/system/reboot"_s);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !routerWentAway(failure)) {
        std::rethrow_exception(failure);
    }
}

} // namespace tavix::mikrotik::rest
